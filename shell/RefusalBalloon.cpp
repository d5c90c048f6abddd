#include "shell/RefusalBalloon.h"

#include "platform/Paths.h"
#include "shell/KorTrayLogic.h"

#include <iterator>

namespace {

constexpr const char* kEllipsis = "…";
constexpr const char* kFirstLine = "Záznam se nepodařilo načíst.";
// The path keeps at least this much of the balloon, however long the reason.
constexpr std::size_t kPathRoomAtLeast = 48;

// Why the indexer refused a record, for the user: one row per error, in the order of the
// enumeration.
const char* ReasonText(TJsonParseError error) {
    static constexpr const char* kTexts[] = {
        "Záznam je v pořádku",
        "Soubor nezačíná znakem „{“",
        "Chybí název položky nebo „}“",
        "Za názvem položky chybí „:“",
        "Chybí hodnota",
        "Za hodnotou chybí „,“ nebo „}“",
        "Chybí prvek pole nebo „]“",
        "Za prvkem pole chybí „,“ nebo „]“",
        "V řadě čísel je jiný znak než číslice, „,“ nebo „]“",
        "Za koncem záznamu následuje další text",
        "Záznam předčasně končí",
        "Objekty jsou vnořeny hlouběji než do 128 úrovní",
        "Záznam je větší než 2 GiB",
    };
    static_assert(std::size(kTexts) == static_cast<std::size_t>(TJsonParseError::TooLarge) + 1);
    static_assert(kJsonMaxNesting == 128, "the text names the nesting bound");
    return kTexts[static_cast<std::size_t>(error)];
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The last bytes of text, at most maxBytes of them, starting on a character.
std::string TailUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t start = text.size() - maxBytes;
    while (start < text.size() && IsContinuation(text[start]))
        ++start;
    return text.substr(start);
}

// text cut in its middle to at most maxBytes bytes: its start, "…", its end.
std::string CutInMiddle(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    const std::size_t ellipsis = std::char_traits<char>::length(kEllipsis);
    if (maxBytes < ellipsis)
        return CutUtf8(text, maxBytes);
    const std::size_t room = maxBytes - ellipsis;
    return CutUtf8(text, room - room / 2) + kEllipsis + TailUtf8(text, room / 2);
}

// The leading part of path that is kept whole: the separators it starts with and, for a drive
// ("C:") or a server ("\\server"), the first name with the separator after it.
std::size_t RootLength(const std::string& path, char separator) {
    std::size_t leading = 0;
    while (leading < path.size() && path[leading] == separator)
        ++leading;
    const std::size_t next = path.find(separator, leading);
    if (next == std::string::npos)
        return leading;
    const bool drive = leading == 0 && next > 0 && path[next - 1] == ':';
    const bool server = leading == 2;
    return drive || server ? next + 1 : leading;
}

// The indexer's refusal in Czech; any other refusal ("FILE: why") without its file name, which
// the balloon shows on a line of its own.
std::string BalloonReason(const TLoadFinished& finished) {
    if (finished.ParseRefusal)
        return ParseRefusalReason(*finished.ParseRefusal);
    const std::string prefix = finished.FileName + ": ";
    return finished.Refusal.rfind(prefix, 0) == 0 ? finished.Refusal.substr(prefix.size())
                                                  : finished.Refusal;
}

} // namespace

void ShowRefusalBalloon(TKorTrayCore& tray, const TLoadFinished& finished) {
    if (finished.Outcome != TLoadOutcome::loRefused)
        return;
    tray.SetBubbleTitle("Zuvraview");
    tray.SetBubbleText(RefusalBalloonLines(finished.FileName, BalloonReason(finished), kPathDelim));
    tray.SetBubbleIcon(VKorTrayIcon_BubbleIcon::vbiError);
    tray.ShowBubble();
    tray.SetBubbleText({});
}

std::string ShortenPathInMiddle(const std::string& path, std::size_t maxBytes, char separator) {
    if (path.size() <= maxBytes)
        return path;
    const std::size_t lastSeparator = path.rfind(separator);
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::size_t rootLength = RootLength(path, separator);
    if (nameStart <= rootLength)
        return CutInMiddle(path, maxBytes);
    const std::string head = path.substr(0, rootLength) + kEllipsis + separator;
    if (head.size() >= maxBytes)
        return CutInMiddle(path, maxBytes);
    // Whole folders before the file name, from the nearest one, while they fit.
    std::size_t keptFrom = nameStart;
    while (keptFrom > rootLength + 1) {
        const std::size_t folderStart = path.rfind(separator, keptFrom - 2) + 1;
        if (folderStart <= rootLength || head.size() + path.size() - folderStart > maxBytes)
            break;
        keptFrom = folderStart;
    }
    return head + CutInMiddle(path.substr(keptFrom), maxBytes - head.size());
}

std::string ParseRefusalReason(const TRecordRefusal& refusal) {
    return std::string(ReasonText(refusal.Error)) + " (řádek " + std::to_string(refusal.Line) +
           ", sloupec " + std::to_string(refusal.Column) + ").";
}

std::vector<std::string> RefusalBalloonLines(const std::string& fileName, const std::string& reason,
                                             char separator) {
    const std::size_t fixed = std::char_traits<char>::length(kFirstLine) + 2;
    std::string shownReason = CutUtf8(reason, kBalloonTextMax - fixed - kPathRoomAtLeast);
    const std::size_t room = kBalloonTextMax - fixed - shownReason.size();
    return {kFirstLine, std::move(shownReason), ShortenPathInMiddle(fileName, room, separator)};
}
