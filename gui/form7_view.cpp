/*
 * Builds the preferences window. Four group boxes go at the model's place1 to place4 positions and
 * a double-width fifth box at place5. One template places each control, names the widget after its
 * model control and binds it. OK and Cancel go below the lowest box, and the client size follows
 * from that row.
 */
#include "gui/form7_view.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/app_icon.h"

namespace qor::qt {

namespace {

// Width of each of the four small boxes; the fifth spans two of them.
constexpr int kBoxWidth = 280;

QGroupBox* group_box(QWidget* parent, ControlBinder& binder, Label& model, const BoxPlace& place,
                     int height) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(model.name()));
    box->setGeometry(place.left, place.top, kBoxWidth, height);
    // The caption is set by the show step before the view is made; visibility and the enabled
    // state follow the model.
    box->setTitle(QString::fromStdU16String(model.caption()));
    // The cast picks the plain-widget overload, so the binder never redraws the title set above.
    binder.bind(static_cast<Control&>(model), box);
    return box;
}

// bind is chosen by the types of M and W, so each pair must match one of ControlBinder's
// overloads.
template <class W, class M>
W* place(QWidget* parent, ControlBinder& binder, M& model, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(model.name()));
    widget->setGeometry(x, y, w, h);
    binder.bind(model, widget);
    return widget;
}

}  // namespace

Form7View::Form7View(TForm7& model) : WindowView(model), window_(model) {
    setObjectName("Form7");
    setWindowIcon(app_icon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    TForm7& m = window_;

    auto* box1 = group_box(this, binder_, m.sGroupBox1, m.place1, 110);
    place<QCheckBox>(box1, binder_, m.aclcheck, 10, 22, 250, 22);
    place<QLabel>(box1, binder_, m.sLabel1, 10, 50, 100, 22);
    place<QLineEdit>(box1, binder_, m.acltime, 112, 50, 80, 22);
    place<QLabel>(box1, binder_, m.sLabel2, 198, 50, 60, 22);
    place<QCheckBox>(box1, binder_, m.acldelcheck, 10, 78, 265, 22);

    auto* box2 = group_box(this, binder_, m.sGroupBox2, m.place2, 92);
    place<QCheckBox>(box2, binder_, m.shortcutkeycheck, 10, 22, 160, 22);
    auto* key = place<QComboBox>(box2, binder_, m.shortcutname, 176, 22, 90, 22);
    key->setEditable(true);
    place<QCheckBox>(box2, binder_, m.shortcutdelcheck, 10, 56, 265, 22);

    auto* box3 = group_box(this, binder_, m.sGroupBox3, m.place3, 110);
    place<QCheckBox>(box3, binder_, m.redialcheck, 10, 22, 250, 22);
    place<QLabel>(box3, binder_, m.sLabel3, 10, 50, 110, 22);
    auto* redial = place<QLineEdit>(box3, binder_, m.redialtime, 122, 50, 70, 22);
    redial->setPlaceholderText(QString::fromStdU16String(m.redialtime.hint()));
    place<QLabel>(box3, binder_, m.sLabel4, 198, 50, 60, 22);

    auto* box4 = group_box(this, binder_, m.sGroupBox4, m.place4, 92);
    place<QCheckBox>(box4, binder_, m.taskmincheck, 10, 22, 265, 22);

    auto* box5 = new QGroupBox(this);
    box5->setObjectName("sGroupBox5");
    // 2 × 280 + 8 = 568: two small boxes and the gap between them.
    box5->setGeometry(m.place5.left, m.place5.top, 2 * kBoxWidth + 8, 200);
    box5->setTitle(QString::fromStdU16String(m.sGroupBox5.caption()));
    binder_.bind(static_cast<Control&>(m.sGroupBox5), box5);
    int y = 22;
    for (RadioButton* radio : {&m.sRadioButton1, &m.sRadioButton2, &m.sRadioButton3,
                               &m.sRadioButton4, &m.sRadioButton5, &m.sRadioButton6}) {
        place<QRadioButton>(box5, binder_, *radio, 10, y, 400, 22);
        // Rows are 26 pixels apart: the six radios sit at y 22, 48, 74, 100, 126 and 152, and y
        // ends at 178.
        y += 26;
    }
    // y - 26 = 152, the last radio's row, so the DNS address edit sits beside the sixth radio.
    place<QLineEdit>(box5, binder_, m.dnsiptxt, 160, y - 26, 300, 22);

    // 12 pixels below whichever of box5 and box4 ends lower. For example, box5 at top 230 ends at
    // 430, giving 442 unless box4 reaches further.
    const int bottom = std::max(m.place5.top + 200, m.place4.top + 92) + 12;
    auto* ok = place<QPushButton>(this, binder_, m.sButton1, 170, bottom, 100, 30);
    ok->setDefault(true);
    place<QPushButton>(this, binder_, m.sButton2, 310, bottom, 100, 30);

    for (Control* c : std::initializer_list<Control*>{&m.acltime, &m.redialtime, &m.dnsiptxt}) {
        // Each edit is found by the object name place gave it, so names must be unique within the
        // window.
        map_focus(*c, findChild<QWidget*>(QString::fromLatin1(c->name())));
    }
    // A height of bottom + 42 holds the 30-pixel buttons and a 12-pixel margin.
    set_fixed_client_size(2 * kBoxWidth + 32, bottom + 42);
    sync_window();
}

}  // namespace qor::qt
