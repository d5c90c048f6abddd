// TIdStrings: an ordered list of text lines with name=value access, and the text helpers the
// server shares (Trim, case-insensitive comparison).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Removes bytes up to and including the blank (control characters too) from both ends.
std::string IdTrim(std::string_view text);
std::string IdTrimLeft(std::string_view text);
std::string IdUpperCase(std::string_view text);
std::string IdLowerCase(std::string_view text);
bool IdSameText(std::string_view a, std::string_view b);

class TIdStrings {
public:
    explicit TIdStrings(char nameValueSeparator = '=') : Separator_(nameValueSeparator) {}
    virtual ~TIdStrings() = default;

    std::size_t Count() const { return Lines_.size(); }
    bool Empty() const { return Lines_.empty(); }
    const std::string& operator[](std::size_t index) const { return Lines_.at(index); }
    auto begin() const { return Lines_.begin(); }
    auto end() const { return Lines_.end(); }
    const std::vector<std::string>& Lines() const { return Lines_; }

    void Add(std::string line) { Lines_.push_back(std::move(line)); }
    void Clear() { Lines_.clear(); }
    void Delete(std::size_t index) { Lines_.erase(Lines_.begin() + static_cast<long>(index)); }
    // All lines joined with CR LF after each.
    std::string Text() const;

    // The name of a line: the text before its first separator (the whole line without one).
    std::string Names(std::size_t index) const;
    // The text after the first separator of a line.
    std::string ValueFromIndex(std::size_t index) const;
    // Index of the first line whose name equals name regardless of case, or -1.
    int IndexOfName(std::string_view name) const;
    // Whether the line at index has a separator and the name name, regardless of case.
    bool IsNamed(std::size_t index, std::string_view name) const;
    // The value of the first line named name; empty when there is none.
    virtual std::string Values(std::string_view name) const;

protected:
    std::vector<std::string> Lines_;
    char Separator_;
};

// TIdHeaderList: header lines "Name: value". Values follows folded continuation lines (lines
// that begin with a blank or a tab), trims each piece and joins them with one blank. SetValue
// replaces the named line where it stands or appends a new one.
class TIdHeaderList : public TIdStrings {
public:
    TIdHeaderList() : TIdStrings(':') {}
    // Whether Values follows continuation lines; the response's list switches it off.
    bool FoldLines = true;

    std::string Values(std::string_view name) const override;
    // The value of every line named name, in order, each as Values gives the first.
    std::vector<std::string> AllValues(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);

private:
    std::string FoldedValue(std::size_t index) const;
};

// One cookie of a request: the text before the first "=" and the text after it.
struct TIdCookie {
    std::string Name;
    std::string Value;
    std::string Text() const { return Name + "=" + Value; }
};

// TIdServerCookies: the cookies of a request (or of a response, one Set-Cookie line each).
class TIdServerCookies {
public:
    std::size_t Count() const { return Items_.size(); }
    const TIdCookie& operator[](std::size_t index) const { return Items_.at(index); }
    auto begin() const { return Items_.begin(); }
    auto end() const { return Items_.end(); }
    // Adds a cookie from its "name=value" text.
    void AddCookie(std::string_view text);
    // The first cookie of that name (case-sensitive), or nullptr.
    const TIdCookie* Cookie(std::string_view name) const;
    void Clear() { Items_.clear(); }

private:
    std::vector<TIdCookie> Items_;
};
