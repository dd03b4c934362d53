#pragma once
// Which view draws which window model: a factory per model type, so the toolkit can show any
// window modally without knowing the windows.

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

#include "gui/window_view.h"

namespace qor::qt {

class ViewRegistry {
public:
    template <class Model>
    void add(std::function<std::unique_ptr<WindowView>(Model&)> factory) {
        factories_[std::type_index(typeid(Model))] = [factory](WindowModel& model) {
            return factory(static_cast<Model&>(model));
        };
    }
    // Null when no view is known for the model's type.
    std::unique_ptr<WindowView> create(WindowModel& model) const {
        auto it = factories_.find(std::type_index(typeid(model)));
        return it == factories_.end() ? nullptr : it->second(model);
    }

private:
    std::map<std::type_index, std::function<std::unique_ptr<WindowView>(WindowModel&)>> factories_;
};

}  // namespace qor::qt
