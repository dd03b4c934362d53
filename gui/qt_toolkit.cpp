/*
 * Carries out the toolkit's window services with Qt: message boxes, modal runs, deferred window
 * building, placement, the tray icon with its notices, URLs and the clipboard. Views come from the
 * registry. Non-modal views stay in shown_, keyed by their model, and placements_ keeps positions
 * set before a view exists. modal_views_ stacks the views of nested modal runs. Windows handed to
 * prepare are built later on timers owned by prepare_context_, and a modal run delays them until
 * its own window has first painted.
 */
#include "gui/qt_toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <iostream>
#include <utility>

#include "gui/app_icon.h"
#include "gui/bindings.h"

namespace qor::qt {
namespace {

// MessageIcon::None, or any value the switch does not list, gives no icon.
QMessageBox::Icon box_icon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Ok, or any value not listed, gives a lone Ok button.
QMessageBox::StandardButtons box_buttons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

// Turns the result of exec() back into an answer; Cancel has no case of its own and comes through
// the default branch.
MessageAnswer answer_of(int button, MessageButtons buttons) {
    switch (button) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        default:
            // Escape or the title bar's close: the box's "no" answer.
            return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

// Question and Information both fall to the default and show the information icon.
QSystemTrayIcon::MessageIcon balloon_icon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QSystemTrayIcon::Warning;
        case MessageIcon::Error:
            return QSystemTrayIcon::Critical;
        case MessageIcon::None:
            return QSystemTrayIcon::NoIcon;
        default:
            return QSystemTrayIcon::Information;
    }
}

// Turns the minimise of the main window into a hide to the tray.
class MinimizeWatcher : public QObject {
public:
    explicit MinimizeWatcher(QtToolkit& toolkit) : toolkit_(toolkit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = qobject_cast<QWidget*>(watched);
            // The window is hidden only when the tray can bring it back; otherwise it stays
            // minimised on the task bar.
            if (window && window->isMinimized() && toolkit_.tray_visible() &&
                QSystemTrayIcon::isSystemTrayAvailable()) {
                // Hiding from inside the state change confuses some window managers.
                QMetaObject::invokeMethod(window, &QWidget::hide, Qt::QueuedConnection);
            }
        }
        // The event is never consumed, so the window still handles its own state change.
        return false;
    }

private:
    QtToolkit& toolkit_;
};

}  // namespace

// Moves the one watcher from the previous main window to the new one; a null window only detaches
// it.
void QtToolkit::set_main_window(QWidget* window) {
    if (main_window_ && minimize_watcher_) {
        main_window_->removeEventFilter(minimize_watcher_.get());
    }
    main_window_ = window;
    if (!minimize_watcher_) {
        minimize_watcher_ = std::make_unique<MinimizeWatcher>(*this);
    }
    if (window) {
        window->installEventFilter(minimize_watcher_.get());
    }
}

QtToolkit::QtToolkit(ViewRegistry& views) : views_(views) {
    // A tray click restores the main window unless a caller replaces this handler.
    on_tray_click = [this] { restore_from_tray(); };
}

QtToolkit::~QtToolkit() = default;

MessageAnswer QtToolkit::message_box(const text& message, const text& caption,
                                     MessageButtons buttons, MessageIcon icon) {
    QMessageBox box(box_icon(icon), to_qstring(caption), to_qstring(message), box_buttons(buttons),
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // Each standard button that this box has takes its caption from button_caption; a Yes/No box,
    // for example, relabels only Yes and No.
    if (button_caption) {
        const std::pair<QMessageBox::StandardButton, MessageAnswer> standard[] = {
            {QMessageBox::Ok, MessageAnswer::Ok},
            {QMessageBox::Cancel, MessageAnswer::Cancel},
            {QMessageBox::Yes, MessageAnswer::Yes},
            {QMessageBox::No, MessageAnswer::No}};
        for (const auto& [button, answer] : standard) {
            if (QAbstractButton* b = box.button(button)) {
                b->setText(to_qstring(button_caption(answer)));
            }
        }
    }
    return answer_of(box.exec(), buttons);
}

void QtToolkit::show_modal(WindowModel& window) {
    auto view = views_.create(window);
    // With no view there is nothing to wait for, so the run ends at once as a cancel.
    if (!view) {
        std::cerr << "qorclient: no view for a window that was to be shown\n";
        window.set_modal_result(ModalResult::Cancel);
        return;
    }
    view->setWindowModality(Qt::ApplicationModal);
    if (!to_prepare_.empty()) {
        // Windows prepared behind this one are built once it has painted: built first, on a
        // slow or busy machine, they would hold up the window the user is waiting for.
        prepare_after_first_paint(*view);
    }
    // Reset first, so a result left from an earlier run cannot end this one at once.
    window.set_modal_result(ModalResult::None);
    window.set_visible(true);
    modal_views_.push_back(view.get());
    // The guard pops this view however the function returns, which keeps active_view and
    // modal_run_ended right through nested runs.
    struct PopModal {
        std::vector<WindowView*>& views;
        ~PopModal() { views.pop_back(); }
    } pop_modal{modal_views_};
    // Handlers end the run by setting the modal result or hiding the window; neither needs to
    // tell anyone, so the state is looked at after every batch of events.
    while (window.modal_result() == ModalResult::None && window.visible() &&
           !QCoreApplication::closingDown()) {
        // Blocks until an event arrives instead of spinning.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!view->isVisible() && window.modal_result() == ModalResult::None) {
            // Closed behind the model's back (the desktop closed it): count it as a cancel.
            window.set_modal_result(ModalResult::Cancel);
        }
    }
    // The view goes before the model is marked hidden.
    view.reset();
    window.set_visible(false);
}

// The innermost modal view, else the main window if it is a WindowView, else null.
WindowView* QtToolkit::active_view() const {
    if (!modal_views_.empty()) {
        return modal_views_.back();
    }
    return qobject_cast<WindowView*>(main_window_.data());
}

// True only for a view on the modal stack whose model has a result or is hidden, which is what
// ends its loop at the next check.
bool QtToolkit::modal_run_ended(const WindowView* view) const {
    if (std::find(modal_views_.begin(), modal_views_.end(), view) == modal_views_.end()) {
        return false;
    }
    const auto& model = view->model();
    return model.modal_result() != ModalResult::None || !model.visible();
}

// If no top-level view shows the anchor, nothing is recorded. Otherwise, with the anchor at (100,
// 50), dx 20 and dy 30, the window goes to (120, 80). That spot is kept for a view built later and
// is applied at once to a view already in shown_.
void QtToolkit::place_window(WindowModel& window, const WindowModel& anchor, int dx, int dy) {
    const QWidget* anchor_view = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* view = qobject_cast<WindowView*>(widget);
        if (view != nullptr && &view->model() == &anchor) {
            anchor_view = view;
            break;
        }
    }
    if (anchor_view == nullptr) {
        return;
    }
    const QPoint at = anchor_view->pos() + QPoint(dx, dy);
    placements_[&window] = at;
    if (auto it = shown_.find(&window); it != shown_.end() && it->second) {
        it->second->move(at);
    }
}

namespace {

// Calls `then` once, at the first paint of any widget of the window it watches (a window whose
// children cover it may never be sent a paint of its own).
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QObject* owner, QWidget* window, std::function<void()> then)
        : QObject(owner), window_(window), then_(std::move(then)) {
        // The whole application is filtered because the paint may go to a child rather than to the
        // window itself.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            // The filter is removed and then_ is emptied at the first match, so `then` runs once.
            qApp->removeEventFilter(this);
            // After this paint has run, not inside it.
            QTimer::singleShot(0, this, std::exchange(then_, nullptr));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> then_;
};

}  // namespace

void QtToolkit::prepare(WindowModel& window) {
    if (!prepare_context_) {
        // Created on first use; all preparation timers are parented to it.
        prepare_context_ = std::make_unique<QObject>();
    }
    // to_prepare_ is a set, so preparing a window twice keeps one entry. The second timer then
    // finds it already erased and does nothing.
    to_prepare_.insert(&window);
    schedule_preparation(window);
}

void QtToolkit::prepare_after_first_paint(QWidget& view) {
    // A fresh context drops the timers already set; they are set again from the paint.
    prepare_context_ = std::make_unique<QObject>();
    new FirstPaintWatch(prepare_context_.get(), &view, [this] {
        // Every window still waiting gets a new timer under the new context.
        const std::set<WindowModel*> waiting = to_prepare_;
        for (WindowModel* model : waiting) {
            schedule_preparation(*model);
        }
    });
}

void QtToolkit::schedule_preparation(WindowModel& window) {
    // The timer is parented to the current context, so a newer context cancels it.
    QTimer::singleShot(prepare_after_ms_, prepare_context_.get(), [this, model = &window] {
        // Shown or released meanwhile: nothing to do.
        if (to_prepare_.erase(model) == 0 || shown_.count(model) != 0) {
            return;
        }
        // If no view can be built, no entry is made and a later show tries again.
        if (auto view = views_.create(*model)) {
            if (auto placed = placements_.find(model); placed != placements_.end()) {
                view->move(placed->second);
            }
            // Kept built but hidden; show displays it without building it again.
            shown_[model] = std::move(view);
        }
    });
}

void QtToolkit::show(WindowModel& window) {
    // Taking the window off to_prepare_ turns any pending timer for it into a no-op.
    to_prepare_.erase(&window);
    // This inserts an empty slot when there is none. A view that fails to build leaves a null slot
    // that the next show tries to fill again.
    auto& slot = shown_[&window];
    if (!slot) {
        slot = views_.create(window);
        if (auto placed = placements_.find(&window); slot && placed != placements_.end()) {
            slot->move(placed->second);
        }
    }
    // The model is marked visible even when no view could be built.
    window.set_visible(true);
    if (slot) {
        slot->show();
        slot->raise();
    }
}

bool QtToolkit::tray_usable() const {
    // Usable means the icon exists, is visible and the platform has a notification area.
    return tray_ && tray_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void QtToolkit::tray_set_enabled(bool enabled) {
    if (!tray_) {
        // The icon follows the last tray_set_connected, even one made before the tray existed.
        tray_ = std::make_unique<QSystemTrayIcon>(tray_connected_ ? app_icon()
                                                                  : app_icon_disconnected());
        QObject::connect(tray_.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // Only a plain click restores; other activations such as a double
                             // click or the context menu do nothing here.
                             if (reason == QSystemTrayIcon::Trigger && on_tray_click) {
                                 on_tray_click();
                             }
                         });
        if (tray_menu_) {
            tray_->setContextMenu(tray_menu_);
        }
    }
    // Disabling hides the icon but keeps the object.
    tray_->setVisible(enabled);
}

void QtToolkit::tray_set_hint(const text& hint) {
    // A hint set before the icon exists is dropped.
    if (tray_) {
        tray_->setToolTip(to_qstring(hint));
    }
}

void QtToolkit::tray_set_connected(bool connected) {
    tray_connected_ = connected;
    if (tray_) {
        tray_->setIcon(connected ? app_icon() : app_icon_disconnected());
    }
}

void QtToolkit::tray_balloon(const text& title, const text& message, MessageIcon icon,
                             int timeout_ms) {
    // Nothing is shown while the tray is off or hidden.
    if (!tray_ || !tray_->isVisible()) {
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_->showMessage(to_qstring(title), to_qstring(message), balloon_icon(icon), timeout_ms);
        return;
    }
    // Without a notification area the notice (an expiry warning, a dropped line) must not be
    // lost: the desktop's notification service takes it, and where there is none either, a
    // small window that does not block and goes away on its own.
    notifications_.notify(to_qstring(title), to_qstring(message),
                          QStringLiteral("example.qorvpn.qorclient"), timeout_ms, &pending_notices_,
                          [this, title, message, icon, timeout_ms] {
                              // The lambda holds its own copies of the texts, so they stay valid
                              // after this call returns.
                              show_notice_window(title, message, icon, timeout_ms);
                          });
}

void QtToolkit::show_notice_window(const text& title, const text& message, MessageIcon icon,
                                   int timeout_ms) {
    // The notice is non-modal and deletes itself when closed.
    auto* notice = new QMessageBox(box_icon(icon), to_qstring(title), to_qstring(message),
                                   QMessageBox::Ok, main_window_);
    notice->setObjectName("balloon");
    if (button_caption) {
        notice->button(QMessageBox::Ok)->setText(to_qstring(button_caption(MessageAnswer::Ok)));
    }
    notice->setWindowModality(Qt::NonModal);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
    // A timeout of 5000 closes it after five seconds. The timer is parented to the notice, so it
    // goes with the notice if the user closes it first.
    QTimer::singleShot(timeout_ms, notice, &QWidget::close);
}

void QtToolkit::set_tray_menu(QMenu* menu) {
    // Kept so that an icon created later still gets this menu.
    tray_menu_ = menu;
    if (tray_) {
        tray_->setContextMenu(menu);
    }
}

void QtToolkit::minimize_to_tray() {
    if (!main_window_) {
        return;
    }
    // Without a notification area a hidden window could never come back: keep it on the task
    // bar instead.
    if (tray_usable()) {
        main_window_->hide();
    } else {
        main_window_->showMinimized();
    }
}

void QtToolkit::restore_from_tray() {
    // A click while the tray menu is open does not restore the window.
    if (!main_window_ || (tray_menu_ && tray_menu_->isVisible())) {
        return;
    }
    main_window_->showNormal();
    main_window_->raise();
    main_window_->activateWindow();
}

void QtToolkit::open_url(const text& url) {
    // StrictMode parses the text without correcting malformed parts.
    QDesktopServices::openUrl(QUrl(to_qstring(url), QUrl::StrictMode));
}

void QtToolkit::set_clipboard_text(const text& value) {
    // Sets the clipboard, not the selection buffer.
    QGuiApplication::clipboard()->setText(to_qstring(value));
}

}  // namespace qor::qt
