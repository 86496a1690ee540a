// A widget set for tests: its handles record what reaches them, in one shared log, so a
// test can read the order of creation, every change and every destruction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/forms.h"
#include "vcl/widgetset.h"

namespace fake {

// One entry per event: "create Edit1", "Edit1 Text", "destroy Edit1".
using Log = std::vector<std::string>;

inline const char* ChangeName(vcl::TWidgetChange what) {
    switch (what) {
        case vcl::TWidgetChange::Text: return "Text";
        case vcl::TWidgetChange::Items: return "Items";
        case vcl::TWidgetChange::Selection: return "Selection";
        case vcl::TWidgetChange::Bounds: return "Bounds";
        case vcl::TWidgetChange::Visible: return "Visible";
        case vcl::TWidgetChange::Enabled: return "Enabled";
        case vcl::TWidgetChange::Hint: return "Hint";
        case vcl::TWidgetChange::Color: return "Color";
        case vcl::TWidgetChange::Font: return "Font";
        case vcl::TWidgetChange::ReadOnly: return "ReadOnly";
        case vcl::TWidgetChange::Style: return "Style";
        case vcl::TWidgetChange::Repaint: return "Repaint";
        case vcl::TWidgetChange::Front: return "Front";
        case vcl::TWidgetChange::TabStop: return "TabStop";
        case vcl::TWidgetChange::Focus: return "Focus";
    }
    return "?";
}

// A handle that logs its changes under the name its component had when it was created,
// and checks on destruction that its component is still whole (still named).
class THandle : public vcl::THandle {
public:
    THandle(Log& log, const vcl::TComponent& component, std::string created)
        : log_(log), component_(component), name_(component.Name()) {
        log_.push_back("create " + name_ + created);
    }
    ~THandle() override {
        // The component is still whole: its name is readable and unchanged.
        log_.push_back("destroy " + name_ + (component_.Name() == name_ ? "" : " (component gone)"));
    }
    void Changed(vcl::TWidgetChange what) override { log_.push_back(name_ + " " + ChangeName(what)); }

private:
    Log& log_;
    const vcl::TComponent& component_;
    std::string name_;
};

// Installs itself as vcl::WidgetSet for its lifetime.
class TWidgetSet : public vcl::TWidgetSet {
public:
    TWidgetSet() : previous_(vcl::WidgetSet) { vcl::WidgetSet = this; }
    ~TWidgetSet() override { vcl::WidgetSet = previous_; }
    TWidgetSet(const TWidgetSet&) = delete;
    TWidgetSet& operator=(const TWidgetSet&) = delete;

    std::unique_ptr<vcl::THandle> CreateFormHandle(vcl::TForm& form) override {
        return std::make_unique<THandle>(log, form, form.Visible() ? " (shown)" : " (hidden)");
    }
    std::unique_ptr<vcl::THandle> CreateControlHandle(vcl::TControl& control, vcl::THandle& form) override {
        if (dynamic_cast<THandle*>(&form) == nullptr) log.push_back("bad form handle");
        return std::make_unique<THandle>(log, control, " " + State(control));
    }

    // The state a new handle reads from its control.
    static std::string State(const vcl::TControl& c) {
        return std::to_string(c.Left()) + "," + std::to_string(c.Top()) + "," + std::to_string(c.Width()) + "," +
               std::to_string(c.Height()) + (c.Visible() ? "" : " hidden") + (c.Enabled() ? "" : " disabled") +
               (c.Hint().empty() ? "" : " hint=" + c.Hint());
    }

    Log log;

private:
    vcl::TWidgetSet* previous_;
};

}  // namespace fake
