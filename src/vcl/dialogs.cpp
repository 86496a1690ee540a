/*
 * Keeps the process-wide message, confirmation and colour-dialog hooks, each a function-local
 * static created on first use. The Set functions swap in a new hook and return the old one.
 * Without a hook, ShowMessage writes to standard error, Confirm answers no and
 * TColorDialog::Execute cancels.
 */
#include "vcl/dialogs.h"

#include <iostream>

#include "vcl/sysutils.h"

namespace vcl {

namespace {
TShowMessageHook& hook() {
    static TShowMessageHook h;
    return h;
}
TColorDialogHook& colorHook() {
    static TColorDialogHook h;
    return h;
}
}  // namespace

void ShowMessage(const std::string& message) {
    if (hook()) {
        hook()(message);
        return;
    }
    std::cerr << Win1252ToUtf8(message) << std::endl;
}

namespace {
TConfirmHook& confirmHook() {
    static TConfirmHook h;
    return h;
}
}  // namespace

bool Confirm(const std::string& question) {
    const TConfirmHook h = confirmHook();  // a copy: the hook may replace itself
    return h ? h(question) : false;
}

TConfirmHook SetConfirmHook(TConfirmHook h) {
    // The old hook is moved out before the new one is stored, so it can be handed back; passing an
    // empty hook brings the default behaviour back.
    TConfirmHook previous = std::move(confirmHook());
    confirmHook() = std::move(h);
    return previous;
}

TShowMessageHook SetShowMessageHook(TShowMessageHook h) {
    TShowMessageHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

TColorDialogHook SetColorDialogHook(TColorDialogHook h) {
    TColorDialogHook previous = std::move(colorHook());
    colorHook() = std::move(h);
    return previous;
}

bool TColorDialog::Execute() {
    if (!colorHook()) return false;
    const TColorDialogHook user = colorHook();  // the hook may replace itself
    const std::optional<TColor> chosen = user(Color);
    if (!chosen) return false;
    // The range check comes before the assignment, so a value such as -1 or 0x1000000 throws and
    // Color keeps the colour the dialog opened with.
    if (*chosen < 0 || *chosen > 0xFFFFFF)
        throw EConvertError("The colour dialog returned " + IntToStr(*chosen) + ", which is no colour");
    Color = *chosen;
    return true;
}

}  // namespace vcl
