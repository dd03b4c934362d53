// Every window, drawn offscreen in each interface language at its design size, shows each text
// whole: a label's text fits its width (or wraps within its height), a check box, radio button
// or button its caption. A label too small for a text shows it elided, with the whole text as
// its tool tip. A new window joins the table kWindows with one line: window_of<Model, View>.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>
#include <memory>
#include <type_traits>

#include "app/composition_root.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/form6.h"
#include "app/form7.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "connection/connection_texts.h"
#include "gui/form1_view.h"
#include "gui/form2_view.h"
#include "gui/form3_view.h"
#include "gui/form4_view.h"
#include "gui/form6_view.h"
#include "gui/form7_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "qt_test_environment.h"
#include "view_test_app.h"
#include "wire/transforms.h"

namespace qor::qt {
namespace {

// A logged-in main window and the login window that sets the language, as in the client.
struct Windows {
    testing::ViewTestApp fixture;
    Tfrmmain frmmain{fixture.app};
    const int composed_ = (compose_main_window(fixture.app, frmmain), 0);
    Tfrmlogin login{fixture.app, frmmain};
    ViewRegistry views;
    QtToolkit toolkit{views};

    explicit Windows(int language_index) {
        fixture.traditional.load_opencc_file(TraditionalTable::default_path());
        login.lang.set_item_index(language_index);
        login.langChange();
    }
    Application& app() { return fixture.app; }
};

struct OpenWindow {
    std::unique_ptr<WindowModel> model;  // null when the window belongs to `Windows`
    std::unique_ptr<WindowView> view;
};

struct WindowCase {
    const char* name;
    std::function<OpenWindow(Windows&)> open;
};

// The longest status texts the main window shows: a dial that could not start with the dial-up
// layer's explanation, and the L2TP preparation notice.
void show_long_status(Windows& w) {
    namespace t = connection_texts;
    w.frmmain.statuslabel.set_caption(
        w.app().pick(t::kDialStartError) +
        u"633-This kernel has no PPP support (/dev/ppp is missing): load the ppp_generic module "
        u"or use a kernel built with PPP.");
}

// A window the main window opens: its model made as the client makes it, its texts set as when
// it is shown, and its view.
template <class Model, class View>
WindowCase window_of(const char* name) {
    return {name, [](Windows& w) {
                std::unique_ptr<Model> model;
                if constexpr (std::is_constructible_v<Model, Application&, Tfrmmain&>) {
                    model = std::make_unique<Model>(w.app(), w.frmmain);
                } else {
                    model = std::make_unique<Model>(w.app());
                }
                if constexpr (requires { model->FormCreate(); }) {
                    model->FormCreate();
                }
                if constexpr (requires { model->FormShow(); }) {
                    model->FormShow();
                }
                auto view = std::make_unique<View>(*model);
                return OpenWindow{std::move(model), std::move(view)};
            }};
}

const WindowCase kWindows[] = {
    {"login",
     [](Windows& w) {
         return OpenWindow{nullptr, std::make_unique<FrmloginView>(w.login, nullptr)};
     }},
    {"main",
     [](Windows& w) {
         show_long_status(w);
         w.frmmain.protocollabel.set_caption(w.app().pick(connection_texts::kProtocolL2tp));
         return OpenWindow{nullptr, std::make_unique<FrmmainView>(w.frmmain, w.toolkit, nullptr,
                                                                  QString::fromUtf8("拨号为模拟"))};
     }},
    window_of<TForm6, Form6View>("update notice (TForm6)"),
    window_of<TForm7, Form7View>("preferences (TForm7)"),
    window_of<TForm1, Form1View>("speed test (TForm1)"),
    window_of<TForm2, Form2View>("register (TForm2)"),
    window_of<TForm3, Form3View>("top up (TForm3)"),
    window_of<TForm4, Form4View>("change password (TForm4)"),
};

QString plain(QString s) {
    return s.remove(QChar('&'));
}

// What does not fit, one line per widget; empty when everything does.
QStringList misfits(QWidget& window) {
    QStringList out;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() ||
            Qt::mightBeRichText(label->text())) {
            continue;
        }
        const QRect room = label->contentsRect();
        const QFontMetrics fm = label->fontMetrics();
        const QString text = label->text();
        if (label->wordWrap()) {
            const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 10000),
                                               Qt::TextWordWrap | label->alignment(), text);
            if (need.height() > room.height()) {
                out << label->objectName() + ": \"" + text + "\" needs " +
                           QString::number(need.height()) + " px of height, has " +
                           QString::number(room.height());
            } else if (text.endsWith(QChar(0x2026)) && label->toolTip().isEmpty()) {
                out << label->objectName() + ": elided without the whole text as its tool tip";
            }
            continue;
        }
        if (fm.horizontalAdvance(text) > room.width()) {
            out << label->objectName() + ": \"" + text + "\" needs " +
                       QString::number(fm.horizontalAdvance(text)) + " px, has " +
                       QString::number(room.width());
        } else if (text.endsWith(QChar(0x2026)) && label->toolTip().isEmpty()) {
            out << label->objectName() + ": elided without the whole text as its tool tip";
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) {
            continue;
        }
        const QFontMetrics fm = button->fontMetrics();
        int need = fm.horizontalAdvance(plain(button->text()));
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            // The indicator and the gap before the text.
            const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
            need += button->style()->pixelMetric(
                        check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                        nullptr, button) +
                    button->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                       : QStyle::PM_RadioButtonLabelSpacing,
                                                 nullptr, button);
        } else if (qobject_cast<QPushButton*>(button)) {
            need += 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        } else {
            continue;
        }
        if (need > button->width()) {
            out << button->objectName() + ": \"" + button->text() + "\" needs " +
                       QString::number(need) + " px, has " + QString::number(button->width());
        }
    }
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
        const int need = group->fontMetrics().horizontalAdvance(group->title()) + 16;
        if (group->isVisibleTo(&window) && need > group->width()) {
            out << group->objectName() + ": title \"" + group->title() + "\" does not fit";
        }
    }
    return out;
}

TEST(TextFitTest, EveryWindowShowsItsTextsWholeInEveryLanguage) {
    const char* languages[] = {"Simplified Chinese", "English", "Traditional Chinese"};
    for (int language = 0; language < 3; ++language) {
        for (const WindowCase& window_case : kWindows) {
            SCOPED_TRACE(std::string(window_case.name) + " in " + languages[language]);
            Windows windows(language);
            OpenWindow open = window_case.open(windows);
            open.view->show();
            QCoreApplication::processEvents();
            const QStringList bad = misfits(*open.view);
            EXPECT_TRUE(bad.isEmpty()) << bad.join("\n").toStdString();
            open.view->hide();
        }
    }
}

}  // namespace
}  // namespace qor::qt

namespace qor::qt {
namespace {

// The long error of a dial that could not start keeps its end, the hint that says what to do.
TEST(TextFitTest, StatusPanelShowsTheWholeDialErrorWithItsHint) {
    for (int language = 0; language < 3; ++language) {
        Windows windows(language);
        show_long_status(windows);
        FrmmainView view(windows.frmmain, windows.toolkit, nullptr);
        view.show();
        QCoreApplication::processEvents();
        auto* status = view.findChild<QLabel*>("statuslabel");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), to_qstring(windows.frmmain.statuslabel.caption())) << language;
        EXPECT_TRUE(status->text().endsWith("built with PPP.")) << language;
    }
}

}  // namespace
}  // namespace qor::qt
