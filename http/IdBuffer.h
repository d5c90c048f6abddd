// TIdManagedBuffer: the bytes a connection has received and not yet consumed.
//
// Removing bytes from the front only advances a consumed-prefix count; the unconsumed bytes are
// moved to the front once that count reaches IdLimits::kBufferCompactAt, so cutting many short
// lines out of one large receive costs no copying of the rest.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TIdManagedBuffer {
public:
    std::size_t Size() const { return Data_.size() - Consumed_; }
    bool Empty() const { return Size() == 0; }
    const char* Data() const { return Data_.data() + Consumed_; }
    std::string_view View() const { return {Data(), Size()}; }
    // Bytes consumed but still held, not yet moved out.
    std::size_t ConsumedPrefix() const { return Consumed_; }

    void Append(const char* bytes, std::size_t count) { Data_.append(bytes, count); }
    // Removes count bytes from the front; raises EIdNotEnoughDataInBuffer when fewer are held.
    void Remove(std::size_t count);
    // Removes count bytes from the front and returns them.
    std::string Extract(std::size_t count);
    void Clear();

private:
    std::string Data_;
    std::size_t Consumed_ = 0;
};
