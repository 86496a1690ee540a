/*
 * Out-of-line parts of TFeld: copying and moving records whose packed texts may sit in a heap
 * block, and repacking when one text changes. A record counts as on the heap only when its last
 * text end exceeds the inline size, so each operation sets ends_ and the stored block address
 * together.
 */
#include "store/records.h"

#include <algorithm>

namespace spaltwerk {

// ---- TFeld ----------------------------------------------------------------------------

TFeld::TFeld(const TFeld& other)
    : Index(other.Index), Length(other.Length), Color(other.Color), Function(other.Function),
      Visible(other.Visible), Readonly(other.Readonly), ends_(other.ends_) {
    // A heap record gets its own block; copying the inline bytes would copy only the other's block
    // address, and both would then share it.
    if (other.OnHeap()) {
        char* block = NewHeapBlock();
        std::memcpy(block, other.Heap(), ends_[kTextCount - 1]);
        std::memcpy(texts_, &block, sizeof block);
    } else {
        std::memcpy(texts_, other.texts_, kInline);
    }
}

TFeld& TFeld::operator=(const TFeld& other) {
    // Building the copy first and then moving it in leaves this record unchanged if allocating the
    // new block throws.
    if (this != &other) *this = TFeld(other);
    return *this;
}

TFeld& TFeld::operator=(TFeld&& other) noexcept {
    if (this == &other) return *this;
    ReleaseHeap();
    Index = other.Index;
    Length = other.Length;
    Color = other.Color;
    Function = other.Function;
    Visible = other.Visible;
    Readonly = other.Readonly;
    ends_ = other.ends_;
    std::memcpy(texts_, other.texts_, kInline);
    // Clearing the source's ends makes it count as empty and inline, so its destructor does not
    // free the block this record now holds.
    other.ends_ = {};
    return *this;
}

void TFeld::Repack(TTextSlot slot, std::string_view text) {
    const std::size_t length = text.size();  // cut already
    const std::size_t begin = slot == 0 ? 0 : ends_[slot - 1];
    const std::size_t oldEnd = ends_[slot];
    const std::size_t total = ends_[kTextCount - 1];
    const std::size_t newTotal = total - (oldEnd - begin) + length;

    // The texts are put together anew first: `text` may lie in this record.
    char packed[kAllTexts];
    const char* from = Storage();
    std::memcpy(packed, from, begin);
    if (length != 0) std::memcpy(packed + begin, text.data(), length);
    std::memcpy(packed + begin + length, from + oldEnd, total - oldEnd);
    char* block = OnHeap() ? Heap() : nullptr;
    if (newTotal > kInline && block == nullptr) block = NewHeapBlock();
    if (newTotal <= kInline && block != nullptr) {
        DeleteHeapBlock(block);
        block = nullptr;
    }
    if (block != nullptr) {
        std::memcpy(block, packed, newTotal);
        std::memcpy(texts_, &block, sizeof block);
    } else {
        std::memcpy(texts_, packed, newTotal);
    }
    // Example: with ends {5,12,12,12,12}, setting Caption to 3 bytes gives newTotal 8 and shift
    // -4, so ends become {5,8,8,8,8}.
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(oldEnd - begin);
    for (std::size_t i = slot; i < kTextCount; ++i)
        ends_[i] = static_cast<std::uint8_t>(static_cast<std::ptrdiff_t>(ends_[i]) + shift);
}

}  // namespace spaltwerk
