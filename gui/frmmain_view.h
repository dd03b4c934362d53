#pragma once
// The main window: banner, line selection, line tree, news, connect buttons, status panel, the
// main menu `mm1`, the tray menu `taskmenu1` and the line menu `linemenu`.

#include <QMenu>
#include <QMenuBar>

#include "app/frmmain.h"
#include "gui/window_view.h"

class QGroupBox;
class QTextBrowser;

namespace qor::qt {

class LineTreeView;
class QtToolkit;

class FrmmainView : public WindowView {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 797;
    static constexpr int kClientHeight = 513;

    // `notice`: a line shown under the line tree (the demo says there that dialling is
    // simulated); empty shows nothing.
    FrmmainView(Tfrmmain& model, QtToolkit& toolkit, PageLoader* pages, const QString& notice = {});
    ~FrmmainView() override;

    QMenuBar* main_menu() const { return mm1_; }
    QMenu* tray_menu() const { return taskmenu1_; }
    QMenu* line_menu() const { return linemenu_; }

protected:
    void close_requested() override;

private:
    void build_line_selection(QWidget* client);
    void build_right_side(QWidget* client, PageLoader* pages);
    void build_menus();

    Tfrmmain& window_;
    QtToolkit& toolkit_;
    QMenuBar* mm1_ = nullptr;
    QMenu* taskmenu1_ = nullptr;
    QMenu* linemenu_ = nullptr;
    LineTreeView* vt1_ = nullptr;
};

}  // namespace qor::qt
