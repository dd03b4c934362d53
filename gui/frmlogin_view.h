#pragma once
// The login window: banner, credentials, language, the account buttons and the status line.

#include "app/frmlogin.h"
#include "gui/window_view.h"

namespace qor::qt {

class FrmloginView : public WindowView {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 349;
    static constexpr int kClientHeight = 301;

    FrmloginView(Tfrmlogin& model, PageLoader* pages);

protected:
    void close_requested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tfrmlogin& window_;
    QWidget* lang_ = nullptr;
};

}  // namespace qor::qt
