#include "store/records.h"

#include <algorithm>

namespace spaltwerk {

// ---- TFeld ----------------------------------------------------------------------------

TFeld::TFeld(const TFeld& other)
    : Index(other.Index), Length(other.Length), Color(other.Color), Function(other.Function),
      Visible(other.Visible), Readonly(other.Readonly), ends_(other.ends_) {
    if (other.OnHeap()) {
        char* block = NewHeapBlock();
        std::memcpy(block, other.Heap(), ends_[kTextCount - 1]);
        std::memcpy(texts_, &block, sizeof block);
    } else {
        std::memcpy(texts_, other.texts_, kInline);
    }
}

TFeld& TFeld::operator=(const TFeld& other) {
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
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(oldEnd - begin);
    for (std::size_t i = slot; i < kTextCount; ++i)
        ends_[i] = static_cast<std::uint8_t>(static_cast<std::ptrdiff_t>(ends_[i]) + shift);
}

// ---- TFeldList ------------------------------------------------------------------------

void TFeldList::Blocks::reserve_one_more() {
    if (count_ < capacity_) return;
    auto larger = std::make_unique<Block[]>(capacity_ * 2);
    std::copy(data_, data_ + count_, larger.get());
    if (data_ != &first_) delete[] data_;
    data_ = larger.release();
    capacity_ *= 2;
}

TFeldList::TFeldList(const TFeldList& other) {
    reserve(other.size_);
    for (const TFeld& field : other) push_back(field);
}

TFeldList::TFeldList(TFeldList&& other) noexcept { swap(other); }

TFeldList& TFeldList::operator=(const TFeldList& other) {
    if (this != &other) {
        TFeldList copy(other);
        swap(copy);
    }
    return *this;
}

TFeldList& TFeldList::operator=(TFeldList&& other) noexcept {
    if (this != &other) {
        TFeldList gone(std::move(other));
        swap(gone);
    }
    return *this;
}

TFeldList::~TFeldList() { Release(); }

void TFeldList::Release() noexcept {
    std::allocator<TFeld> allocator;
    for (Block& block : blocks_) {
        // Records own nothing unless some record keeps its texts on the heap.
        if (TFeld::AnyOnHeap()) std::destroy_n(block.items, block.size);
        allocator.deallocate(block.items, block.capacity);
    }
    blocks_.clear();
    size_ = 0;
    filling_ = 0;
    last_ = 0;
}

void TFeldList::clear() noexcept { Release(); }

void TFeldList::pop_back() noexcept {
    const std::size_t at = LastIndex();
    Block& block = blocks_[at];
    std::destroy_at(block.items + --block.size);
    --size_;
    filling_ = at;  // the blocks before it are full
    std::size_t last = at;
    while (last > 0 && blocks_[last].size == 0) --last;
    last_ = last;
}

void TFeldList::AddBlock(std::size_t capacity) {
    blocks_.reserve_one_more();
    std::allocator<TFeld> allocator;
    blocks_.push_back(Block{allocator.allocate(capacity), 0, capacity});
}

void TFeldList::reserve(std::size_t count) {
    std::size_t room = 0;
    for (std::size_t i = filling_; i < blocks_.size(); ++i) room += blocks_[i].capacity - blocks_[i].size;
    if (size_ + room < count) AddBlock(count - size_ - room);
}

TFeldList::Block& TFeldList::MoreRoom() {
    while (filling_ < blocks_.size() && blocks_[filling_].size == blocks_[filling_].capacity) ++filling_;
    if (filling_ == blocks_.size()) AddBlock(std::max<std::size_t>(8, size_));  // the list doubles
    return blocks_[filling_];
}

}  // namespace spaltwerk
