/*
 * Binds window-model controls to Qt widgets. Each bind overload registers a redraw closure through
 * watch or watch_coalesced, which runs it at once and again from the model's on_changed hook, and
 * it connects the widget's user signal back to the model's handler. Closures hold the widget in a
 * QPointer and do nothing once it is deleted. The binder records every hooked control and owns the
 * alive flag, so its destructor can detach the hooks and late callbacks can tell it has gone.
 */
#include "gui/bindings.h"

#include "gui/combo_items_model.h"
#include "gui/place_widget.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <algorithm>

namespace qor::qt {
namespace {

// Visibility, enabled state and the hint as tool tip, shared by every widget kind and repeated on
// each redraw.
void draw_common(const Control& model, QWidget* widget) {
    widget->setVisible(model.visible());
    widget->setEnabled(model.enabled());
    widget->setToolTip(to_qstring(model.hint()));
}

// A placed label keeps the design's size. A wrapping label takes a smaller font, down to a
// floor, before a text overflows its lines; what still does not fit, in either kind, is elided
// and the whole text becomes the tool tip.
void fit_text(QLabel& label, const QString& full) {
    const QRect room = label.contentsRect();
    QString shown = full;
    if (label.wordWrap()) {
        constexpr qreal kSmallestPoints = 7.0;
        constexpr char kDesignFont[] = "qor_design_font";
        // The label's font at its first fit is kept in a dynamic property. Each later fit then
        // shrinks from the design size, not from an already shrunk font.
        if (!label.property(kDesignFont).isValid()) {
            label.setProperty(kDesignFont, label.font());
        }
        QFont font = label.property(kDesignFont).value<QFont>();
        const auto height_of = [&](const QFont& f, const QString& s) {
            return QFontMetrics(f)
                .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, s)
                .height();
        };
        // Steps down half a point at a time and never below 7 points: a 9-point label that still
        // overflows tries 8.5, 8, 7.5 and 7, then stops.
        while (height_of(font, full) > room.height() && font.pointSizeF() > kSmallestPoints) {
            font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.5));
        }
        label.setFont(font);
        while (shown.size() > 1 && height_of(font, shown) > room.height()) {
            // Each pass drops two characters and appends an ellipsis, a net one shorter: "abcdef"
            // becomes "abcd…", then "abc…".
            shown = shown.left(shown.size() - 2) + QChar(0x2026);
        }
    } else {
        shown = label.fontMetrics().elidedText(full, Qt::ElideRight, room.width());
    }
    label.setText(shown);
    // The tool tip is set only when the text was cut. draw_common sets the hint first on each
    // redraw, so a text that fits again shows the hint.
    if (shown != full) {
        label.setToolTip(full);
    }
}

void draw_font_colour(Colour colour, QWidget* widget) {
    if (colour == kDefaultColour) {
        widget->setPalette(QPalette());
        return;
    }
    auto palette = widget->palette();
    // The inactive border colour maps to the default palette's disabled text colour, and any other
    // value is read as an RGB number. Both WindowText and Text are set, covering labels and text
    // widgets.
    const QColor drawn = colour == kInactiveBorderColour
                             ? QPalette().color(QPalette::Disabled, QPalette::WindowText)
                             : QColor::fromRgb(colour);
    palette.setColor(QPalette::WindowText, drawn);
    palette.setColor(QPalette::Text, drawn);
    widget->setPalette(palette);
}

// Check boxes and radio buttons alike: the model toggles itself on a click, and the widget is
// redrawn from it, whatever it thinks it is.
template <typename Model, typename Widget>
void bind_checkable(ControlBinder& binder, Model& model, Widget* widget) {
    QPointer<Widget> w(widget);
    binder.watch(model, [&model, w] {
        if (!w) {
            return;
        }
        draw_common(model, w);
        w->setText(to_qstring(model.caption()));
        const QSignalBlocker quiet(w);
        w->setChecked(model.checked());
    });
    // Qt has already toggled the widget when clicked fires. Setting it again from the model, with
    // signals blocked, undoes any state change the model did not make.
    QObject::connect(widget, &Widget::clicked, widget, [&model, w] {
        model.click();
        if (w) {
            const QSignalBlocker quiet(w);
            w->setChecked(model.checked());
        }
    });
}

}  // namespace

// The cleared flag stops queued redraws and page loads. Each hooked control loses its callback, so
// a model that outlives the binder no longer calls into its closures.
ControlBinder::~ControlBinder() {
    *alive_ = false;
    for (auto* control : hooked_) {
        control->on_changed = nullptr;
    }
}

void ControlBinder::watch(Control& model, std::function<void()> redraw) {
    // Runs once now so the widget starts in step with the model. Assigning on_changed replaces any
    // earlier hook, so a control has one watcher at a time.
    redraw();
    model.on_changed = [redraw](Control&) { redraw(); };
    hooked_.push_back(&model);
}

void ControlBinder::watch_coalesced(Control& model, QObject* context,
                                    std::function<void()> redraw) {
    redraw();
    // Shared between the hook and the queued call. While it is true, further changes are dropped,
    // so a handler adding 500 items causes one redraw, not 500.
    auto pending = std::make_shared<bool>(false);
    QPointer<QObject> receiver(context);
    std::weak_ptr<bool> alive = alive_;
    model.on_changed = [redraw, pending, receiver, alive](Control&) {
        if (*pending || !receiver) {
            return;
        }
        *pending = true;
        // Queued to the context object, so it runs only once that object's thread returns to its
        // event loop; it redraws only if the binder is still alive.
        QMetaObject::invokeMethod(
            receiver.data(),
            [redraw, pending, alive] {
                *pending = false;
                if (!alive.expired()) {
                    redraw();
                }
            },
            Qt::QueuedConnection);
    };
    hooked_.push_back(&model);
}

void ControlBinder::bind(Control& model, QWidget* widget) {
    QPointer<QWidget> w(widget);
    watch(model, [&model, w] {
        if (w) {
            draw_common(model, w);
        }
    });
}

void ControlBinder::bind(Label& model, QLabel* widget) {
    QPointer<QLabel> w(widget);
    watch(model, [&model, w] {
        if (!w) {
            return;
        }
        draw_common(model, w);
        const QString full = to_qstring(model.caption());
        // Only placed labels are fitted. Rich text goes in unchanged, because fit_text would
        // measure and cut its markup as plain characters.
        if (w->property(kPlacedProperty).toBool() && !Qt::mightBeRichText(full)) {
            fit_text(*w, full);
        } else {
            w->setText(full);
        }
        draw_font_colour(model.font_colour(), w);
    });
}

void ControlBinder::bind(ListBox& model, QListWidget* widget) {
    QPointer<QListWidget> w(widget);
    watch(model, [&model, w] {
        if (!w) {
            return;
        }
        draw_common(model, w);
        // Lines are only ever added or all cleared: add what is new, rebuild after a clear.
        const auto& items = model.items();
        // With 5 lines shown and 3 in the model, the widget is cleared and all 3 are added; with 7
        // in the model, only the last 2 are added.
        if (static_cast<std::size_t>(w->count()) > items.size()) {
            w->clear();
        }
        for (auto i = static_cast<std::size_t>(w->count()); i < items.size(); ++i) {
            w->addItem(to_qstring(items[i]));
        }
    });
}

void ControlBinder::bind(Button& model, QAbstractButton* widget) {
    QPointer<QAbstractButton> w(widget);
    watch(model, [&model, w] {
        if (w) {
            draw_common(model, w);
            w->setText(to_qstring(model.caption()));
        }
    });
    QObject::connect(widget, &QAbstractButton::clicked, widget, [&model] { model.click(); });
}

void ControlBinder::bind(Edit& model, QLineEdit* widget) {
    QPointer<QLineEdit> w(widget);
    watch(model, [&model, w] {
        if (!w) {
            return;
        }
        draw_common(model, w);
        w->setEchoMode(model.password() ? QLineEdit::Password : QLineEdit::Normal);
        // A zero or negative length means no limit, given as QLineEdit's default of 32767.
        w->setMaxLength(model.max_length() > 0 ? model.max_length() : 32767);
        const auto value = to_qstring(model.value());
        // Setting the same text again would move the cursor to the end while the user types.
        if (w->text() != value) {
            w->setText(value);
        }
    });
    // textEdited fires only for user input, not for setText, so a redraw does not echo back into
    // the model.
    QObject::connect(widget, &QLineEdit::textEdited, widget,
                     [&model](const QString& value) { model.user_edit(from_qstring(value)); });
}

void ControlBinder::bind(CheckBox& model, QCheckBox* widget) {
    bind_checkable(*this, model, widget);
}

void ControlBinder::bind(RadioButton& model, QRadioButton* widget) {
    // The model keeps its group exclusive; Qt's own exclusivity would refuse to uncheck.
    widget->setAutoExclusive(false);
    bind_checkable(*this, model, widget);
}

void ControlBinder::bind(ComboBox& model, QComboBox* widget) {
    // Parented to the combo box, so it is deleted with it; it reads the items through its
    // reference to the model.
    auto* items = new ComboItemsModel(model, widget);
    widget->setModel(items);
    QPointer<QComboBox> w(widget);
    // The items are read again only when they changed, so that selecting does not reset the
    // list under an open popup.
    auto shown = std::make_shared<std::uint64_t>(model.items_generation() + 1);
    watch_coalesced(model, widget, [&model, w, items, shown] {
        if (!w) {
            return;
        }
        draw_common(model, w);
        // Keeps setEditText's editTextChanged from writing the model's own value back through
        // set_text.
        const QSignalBlocker quiet(w);
        if (const auto generation = model.items_generation(); generation != *shown) {
            *shown = generation;
            items->reload();
        }
        w->setCurrentIndex(model.item_index());
        if (w->isEditable() && w->currentText() != to_qstring(model.value())) {
            w->setEditText(to_qstring(model.value()));
        }
    });
    // activated fires only when the user picks an item, not when the redraw sets the index.
    QObject::connect(widget, &QComboBox::activated, widget,
                     [&model](int index) { model.user_select(index); });
    if (widget->isEditable()) {
        QObject::connect(widget, &QComboBox::editTextChanged, widget,
                         [&model](const QString& v) { model.set_text(from_qstring(v)); });
    }
}

void ControlBinder::bind(MenuItem& model, QAction* action) {
    QPointer<QAction> a(action);
    watch(model, [&model, a] {
        if (!a) {
            return;
        }
        a->setVisible(model.visible());
        a->setEnabled(model.enabled());
        a->setText(to_qstring(model.caption()));
        // The item is checkable only while checked, so an unchecked item is drawn as a plain
        // entry.
        a->setCheckable(model.checked());
        a->setChecked(model.checked());
    });
    QObject::connect(action, &QAction::triggered, action, [&model] { model.click(); });
}

void ControlBinder::bind(WebView& model, QTextBrowser* widget, PageLoader* loader) {
    // Links inside the small pages open in the desktop's browser, not in place.
    widget->setOpenLinks(false);
    widget->setOpenExternalLinks(false);
    QObject::connect(widget, &QTextBrowser::anchorClicked, widget, [](const QUrl& url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            QDesktopServices::openUrl(url);
        }
    });
    QPointer<QTextBrowser> w(widget);
    auto shown_url = std::make_shared<text>();
    std::weak_ptr<bool> alive = alive_;
    watch(model, [&model, w, loader, shown_url, alive] {
        if (!w) {
            return;
        }
        draw_common(model, w);
        // An unchanged address is not fetched again on every redraw. Without a loader, no page is
        // ever fetched.
        if (model.url() == *shown_url || !loader) {
            return;
        }
        *shown_url = model.url();
        if (shown_url->empty()) {
            w->clear();
            return;
        }
        const text requested = *shown_url;
        // requested is a copy; shown_url is shared and may already hold a newer address when this
        // page arrives.
        loader->load(requested, [w, shown_url, requested, alive](std::optional<QString> html) {
            // Only the newest address counts; a slow old page must not replace it.
            if (alive.expired() || !w || *shown_url != requested) {
                return;
            }
            if (html) {
                w->setHtml(*html);
            } else {
                w->clear();
            }
        });
    });
}

}  // namespace qor::qt
