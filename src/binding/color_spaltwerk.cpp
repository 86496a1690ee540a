#include "binding/color_spaltwerk.h"

#include "binding/chaining.h"
#include "vcl/forms.h"

namespace spaltwerk {

void ColorDrawCellHandler::operator()(vcl::TObject* Sender, const vcl::TRect& Rect, vcl::TField* Field,
                                      vcl::TGridDrawState State) const {
    self->DBGridDrawDataCell(Sender, Rect, Field, State);
}

TColorSpaltwerk::TColorSpaltwerk(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TColorSpaltwerk::~TColorSpaltwerk() {
    if (grid_ != nullptr) chaining::GiveBack<ColorDrawCellHandler>(grid_->OnDrawDataCell, OldDrawDataCell, this);
    grid_ = nullptr;
    binding_ = nullptr;
    OldDrawDataCell = nullptr;
}

void TColorSpaltwerk::SETDBG(vcl::TDBGrid* Value) {
    // Without an application object the grid is only remembered, not hooked; a handler
    // installed earlier is still taken back, so the old grid never keeps ours.
    const bool hook = vcl::Application != nullptr;
    if (grid_ != nullptr && (hook || chaining::Holds<ColorDrawCellHandler>(grid_->OnDrawDataCell, this))) {
        grid_->OnDrawDataCell = OldDrawDataCell;
        OldDrawDataCell = nullptr;
    }
    grid_ = Value;
    paintMoment_.Forget();  // another grid counts its paints anew
    ruledBy_ = nullptr;
    if (grid_ != nullptr) FreeNotification(grid_);
    if (grid_ != nullptr && hook) {
        OldDrawDataCell = grid_->OnDrawDataCell;
        if (auto* other = chaining::OwnerIn<ColorDrawCellHandler>(OldDrawDataCell)) FreeNotification(other);
        grid_->OnDrawDataCell = ColorDrawCellHandler{this};
    } else {
        OldDrawDataCell = nullptr;
    }
}

void TColorSpaltwerk::SETFST(spaltwerk::TSpaltwerk* Value) {
    binding_ = Value;
    ruledBy_ = nullptr;
    if (binding_ != nullptr) FreeNotification(binding_);
}

namespace {

// Whether the field is still one of the open dataset's fields. A kept handler may have
// closed the dataset or freed its database, and with that the field.
bool StillAField(const vcl::TDataSet& dataset, const vcl::TField* field) {
    if (!dataset.Active()) return false;
    for (int i = 0; i < dataset.FieldCount(); ++i)
        if (dataset.Fields(i) == field) return true;
    return false;
}

}  // namespace

void TColorSpaltwerk::DBGridDrawDataCell(vcl::TObject* Sender, const vcl::TRect& Rect, vcl::TField* Field,
                                         vcl::TGridDrawState State) {
    const bool keptRuns = static_cast<bool>(OldDrawDataCell);
    if (!chaining::CallKept(OldDrawDataCell, this, Sender, Rect, Field, State)) return;
    if (grid_ == nullptr || binding_ == nullptr) return;
    // The cells of one paint compare with one moment; a cell drawn outside a paint with its own.
    TMoment ownMoment;
    const bool painting = grid_->Painting();
    if (painting && (grid_->PaintCount() != momentPaint_ || ruledBy_ != binding_)) {
        momentPaint_ = grid_->PaintCount();
        paintMoment_.Forget();
        ruled_ = binding_->RuledPositions();
        ruledBy_ = binding_;
    }
    // A field without a rule gets the grid's FixedColor, which changes nothing while that is
    // a system colour: in a paint such cells are known from the start. (Unless a kept
    // handler ran: it may have freed the field, which is looked at only once known whole.)
    const bool unruledOfPaint = painting && Field != nullptr && grid_->FixedColor() < 0;
    if (unruledOfPaint && !keptRuns && !Ruled(*Field)) return;
    const vcl::TDataSource* source = grid_->DataSource();
    vcl::TDataSet* dataset = source != nullptr ? source->DataSet() : nullptr;
    if (dataset == nullptr || dataset != binding_->DataSet()) return;
    if (keptRuns && Field != nullptr && !StillAField(*dataset, Field)) return;
    if (unruledOfPaint && keptRuns && !Ruled(*Field)) return;  // without a kept handler: asked above
    const vcl::TColor colour = binding_->COLOR(Field, grid_, painting ? paintMoment_ : ownMoment);
    if (colour < 0) return;  // no colour, or a system colour: the cell stays as drawn
    if (State.Contains(vcl::gdSelected))
        grid_->Canvas().Font.Color = colour;
    else
        grid_->Canvas().Brush.Color = colour;
    grid_->RedrawDataCell(Rect, Field, State);  // the cell's text as the grid formatted it
}

bool TColorSpaltwerk::Ruled(const vcl::TField& field) const noexcept {
    const int position = field.Index();
    return position < 0 || position >= static_cast<int>(ruled_.size()) || ruled_[static_cast<std::size_t>(position)];
}

void TColorSpaltwerk::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove) return;
    if (component == grid_) {
        grid_ = nullptr;
        OldDrawDataCell = nullptr;  // it belonged to the grid's slot
    }
    if (component == binding_) binding_ = nullptr;
    if (component == ruledBy_) ruledBy_ = nullptr;
    chaining::SpliceOut<ColorDrawCellHandler>(OldDrawDataCell, component, &TColorSpaltwerk::OldDrawDataCell, this);
}

}  // namespace spaltwerk
