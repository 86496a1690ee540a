/*
 * Tests component ownership, removal notices and the global Application pointer. Probe writes
 * "~name" into a shared log when destroyed and records the name of each component whose opRemove
 * notice it hears. Each test deletes components and then checks the log for destruction order or
 * the removed lists for who was told. The tests cover heap and stack owners, deleting an owned
 * component, FreeNotification registered from either side, and the Application global that a
 * TApplication sets only while it lives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "vcl/classes.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"

namespace {

using vcl::TComponent;
using vcl::TOperation;

// Records what it is told and logs its own destruction.
class Probe : public TComponent {
public:
    // The log is not owned: it must outlive every Probe that writes to it, since the destructor
    // appends to it.
    Probe(TComponent* owner, std::vector<std::string>* log, std::string name) : TComponent(owner), log_(log) {
        SetName(std::move(name));
    }
    // Runs before the base destructor, so Name() is still intact and the entry marks when the
    // Probe's own part ends.
    ~Probe() override { log_->push_back("~" + Name()); }
    std::vector<std::string> removed;  // names of the components heard going away

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        // The base Notification is still called so that whatever it does still happens; only
        // removals are recorded, by the going component's name.
        if (op == TOperation::opRemove) removed.push_back(c->Name());
    }

private:
    std::vector<std::string>* log_;
};

TEST(ComponentTest, OwnerDeletesOwnedLastCreatedFirst) {
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, &log, "owner");
    new Probe(owner, &log, "a");
    new Probe(owner, &log, "b");
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(1)->Name(), "b");
    // FindComponent matches names without regard to case: "A" finds the component named "a".
    EXPECT_EQ(owner->FindComponent("A"), owner->Components(0));
    delete owner;  // the owned go while the owner is whole, before its destructor
    EXPECT_EQ(log, (std::vector<std::string>{"~b", "~a", "~owner"}));

    // An owner on the stack: its base destructor deletes them, after its own.
    log.clear();
    {
        Probe onStack(nullptr, &log, "stack");
        new Probe(&onStack, &log, "c");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~stack", "~c"}));
}

TEST(ComponentTest, DeletingAComponentRemovesItFromItsOwnerAndTellsSiblings) {
    std::vector<std::string> log;
    Probe owner(nullptr, &log, "owner");
    auto* a = new Probe(&owner, &log, "a");
    auto* b = new Probe(&owner, &log, "b");
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(b->removed, std::vector<std::string>{"a"});
    // Only index 0 is left after the delete, so index 1 is out of range.
    EXPECT_THROW(owner.Components(1), vcl::EListError);
}

TEST(ComponentTest, FreeNotificationWorksBothWays) {
    std::vector<std::string> log;
    auto* a = new Probe(nullptr, &log, "a");
    auto* b = new Probe(nullptr, &log, "b");
    a->FreeNotification(b);
    delete b;
    // a asked to hear of b, so b's deletion reaches a.
    EXPECT_EQ(a->removed, std::vector<std::string>{"b"});
    auto* c = new Probe(nullptr, &log, "c");
    c->FreeNotification(a);
    delete c;  // a hears of c although c registered
    EXPECT_EQ(a->removed.back(), "c");
    delete a;
}

TEST(ApplicationTest, IsTheGlobalWhileItLives) {
    // The global must be null before the block and after it, so no other TApplication may be alive
    // when this test runs.
    ASSERT_EQ(vcl::Application, nullptr);
    {
        vcl::TApplication app;
        EXPECT_EQ(vcl::Application, &app);
        auto* form = new vcl::TForm(&app);
        vcl::Word seen = 0;
        form->OnKeyDown = [&](vcl::TObject*, vcl::Word& key, vcl::TShiftState shift) {
            seen = key;
            if (shift.Contains(vcl::ssCtrl)) key = 0;
        };
        // PressKey returns the key as the form's OnKeyDown handler left it: the handler zeroes it
        // when Ctrl is held, so 0 comes back while seen keeps VK_F9.
        EXPECT_EQ(form->PressKey(vcl::VK_F9, {vcl::ssCtrl}), 0);
        EXPECT_EQ(seen, vcl::VK_F9);
    }
    EXPECT_EQ(vcl::Application, nullptr);
}

}  // namespace
