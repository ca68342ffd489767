#include "zkernel/sql/parser/mem_pool.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace tqr::zsql {

MemPool::MemPool(MemPool&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)), used_(std::exchange(other.used_, 0)),
      blockCount_(std::exchange(other.blockCount_, 0))
{
}

MemPool& MemPool::operator=(MemPool&& other) noexcept
{
    if (this != &other)
    {
        Reset(true);
        head_ = std::exchange(other.head_, nullptr);
        used_ = std::exchange(other.used_, 0);
        blockCount_ = std::exchange(other.blockCount_, 0);
    }
    return *this;
}

void* MemPool::Allocate(std::size_t size)
{
    constexpr std::size_t align = alignof(std::max_align_t);
    if (size > SIZE_MAX - 2 * align - kHeader)
        throw std::bad_alloc();
    size = (size + align - 1) & ~(align - 1);
    if (!head_ || head_->size - used_ < size)
    {
        std::size_t capacity = size > kBlockSize ? size : kBlockSize;
        auto* block = static_cast<Block*>(std::malloc(kHeader + capacity));
        if (!block)
            throw std::bad_alloc();
        block->size = capacity;
        // An oversized block goes behind the current one so the current one
        // keeps serving small records.
        if (head_ && capacity > kBlockSize)
        {
            block->next = head_->next;
            head_->next = block;
            ++blockCount_;
            return reinterpret_cast<char*>(block) + kHeader;
        }
        block->next = head_;
        head_ = block;
        used_ = 0;
        ++blockCount_;
    }
    void* p = reinterpret_cast<char*>(head_) + kHeader + used_;
    used_ += size;
    return p;
}

void MemPool::Reset(bool freeAll)
{
    Block* keep = freeAll ? nullptr : head_;
    Block* b = keep ? keep->next : head_;
    while (b)
    {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
    head_ = keep;
    if (keep)
        keep->next = nullptr;
    used_ = 0;
    blockCount_ = keep ? 1 : 0;
}

} // namespace tqr::zsql
