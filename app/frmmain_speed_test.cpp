// The main window's speed test events, forwarded to the batch speed test.

#include "app/frmmain.h"
#include "catalogue/batch_speed_test.h"

namespace qor {

void Tfrmmain::btn_speedClick() {
    parts.speed_test->btn_speedClick();
}

void Tfrmmain::Timer1Timer() {
    parts.speed_test->Timer1Timer();
}

}  // namespace qor
