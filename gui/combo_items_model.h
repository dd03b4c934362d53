#pragma once
// The items of a drop-down list read straight from the window model, so a list of thousands of
// lines is held once, in the core, and not copied into Qt's item objects.

#include <QAbstractListModel>

#include "ui/controls.h"

namespace qor::qt {

class ComboItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ComboItemsModel(const ComboBox& combo, QObject* parent = nullptr)
        : QAbstractListModel(parent), combo_(combo) {}

    // The items may have changed: read them again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(combo_.items().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount() ||
            (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return {};
        }
        const text_view item = combo_.items()[static_cast<std::size_t>(index.row())];
        return QString(reinterpret_cast<const QChar*>(item.data()),
                       static_cast<qsizetype>(item.size()));
    }

private:
    const ComboBox& combo_;
};

}  // namespace qor::qt
