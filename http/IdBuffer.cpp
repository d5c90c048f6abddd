/*
 * Removes bytes from the front of a connection's buffer. Each removal only counts them as
 * consumed, and the string is compacted once the count grows large enough.
 */
#include "http/IdBuffer.h"

#include "http/IdException.h"
#include "http/IdLimits.h"

// Removing exactly everything clears the string, so an empty buffer never keeps a consumed prefix.
void TIdManagedBuffer::Remove(std::size_t count) {
    if (count > Size())
        throw EIdNotEnoughDataInBuffer();
    if (count == Size()) {
        Clear();
        return;
    }
    Consumed_ += count;
    if (Consumed_ >= static_cast<std::size_t>(IdLimits::kBufferCompactAt)) {
        Data_.erase(0, Consumed_);
        Consumed_ = 0;
    }
}

std::string TIdManagedBuffer::Extract(std::size_t count) {
    if (count > Size())
        throw EIdNotEnoughDataInBuffer();
    // The bytes are copied before Remove, because Remove may erase what Data() points to.
    std::string bytes(Data(), count);
    Remove(count);
    return bytes;
}

void TIdManagedBuffer::Clear() {
    Data_.clear();
    Consumed_ = 0;
}
