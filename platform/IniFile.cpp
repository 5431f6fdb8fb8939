#include "IniFile.h"

#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

// A profile file is a handful of settings; anything beyond this is not one of
// ours, and reading it whole would only cost memory.
constexpr size_t ReadLimit = size_t{16} << 20;

enum TLineKind : uint8_t {
  lkOther,    // blank lines, comments, lines without "=": kept, never read
  lkSection,  // "[Name]"
  lkKey,      // "key=value"
};

// One entry of the file: its text lives in TData::Text. Consecutive other lines
// share one entry (their text joined by "\n"), so a file of blank lines or
// comments costs one entry, not one per line.
struct TLine {
  size_t Start;
  uint32_t Length;
  TLineKind Kind;
};

// Character classes by table: names are trimmed, compared and hashed a
// character at a time, and a table look-up costs less than the comparisons.
enum : uint8_t { ccBlank = 1, ccUpper = 2 };

constexpr std::array<uint8_t, 256> CharClass = [] {
  std::array<uint8_t, 256> table{};
  // A stray CR before the line end (a file with CR CR LF) counts as a blank, so
  // that writing the line back with LF reads the same.
  table[' '] = table['\t'] = table['\r'] = ccBlank;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = ccUpper;
  return table;
}();

bool IsBlank(char c) { return CharClass[static_cast<uint8_t>(c)] == ccBlank; }

std::string_view Trim(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && IsBlank(*begin)) ++begin;
  while (end != begin && IsBlank(end[-1])) --end;
  return {begin, static_cast<size_t>(end - begin)};
}

uint8_t LowerAscii(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return static_cast<uint8_t>(byte | (CharClass[byte] & ccUpper) << 4);  // 'A' | 0x20 is 'a'
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;  // mostly spelled alike
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// FNV-1a over the lowered name: every spelling of a name hashes alike.
uint64_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037u;
  for (char c : name) hash = (hash ^ LowerAscii(c)) * 1099511628211u;
  return hash;
}

constexpr uint32_t NoEntry = UINT32_MAX;

// A table of 2^k slots, at most half of them used, so every probe ends at a free slot.
size_t SlotsFor(size_t entries) { return std::bit_ceil(2 * entries + 1); }

TLineKind Classify(std::string_view line) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';') return lkOther;
  if (text.front() == '[') return lkSection;
  size_t equals = text.find('=');
  if (equals == std::string_view::npos || Trim(text.substr(0, equals)).empty()) return lkOther;
  return lkKey;
}

// "[Name]" gives "Name"; a header without "]" names the rest of the line.
std::string_view SectionNameOf(std::string_view line) {
  std::string_view text = Trim(line).substr(1);
  return Trim(text.substr(0, text.find(']')));
}

std::string_view KeyOf(std::string_view line) { return Trim(line.substr(0, line.find('='))); }

std::string_view ValueOf(std::string_view line) { return Trim(line.substr(line.find('=') + 1)); }

// Names and values are written as one line each: a line break inside one would
// make lines of its own on the next read.
std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

// Optional sign, then decimal digits or "0x" and hexadecimal digits (which
// cover the whole 32 bits, as "0xFFFFFFFF" for -1).
std::optional<int> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  const uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int>(bits);
}

}  // namespace

struct TIniFile::TData {
  std::string FileName;
  std::string Text;  // the entries' text; replaced entries leave their old text behind
  size_t CompactAt = size_t{1} << 20;
  std::vector<TLine> Lines;
  bool ByteOrderMark = false;
  bool Modified = false;
  // An existing file that could not be read whole (too large, not a plain
  // file, no right to read): writing it back would lose what was not read.
  bool Incomplete = false;
  // Why the file was not read whole, and why the last UpdateFile failed.
  std::string IncompleteReason;
  std::string UpdateError;
  // The index, made from Lines at the first lookup and again after lines were
  // added or removed: the sections in the order they first appear, each with
  // its headers (the blocks of its keys) linked in file order. A section's
  // keys are indexed at the first lookup of one of them: the first mention of
  // each over all its blocks (the one that is read), linked in file order. So
  // reading a few values of one section costs one pass over the lines and
  // that section's keys, and a file read whole one pass and each key once.
  // Names are found by open addressing over entry numbers; an entry points at
  // its name in Text, where it stays until Compact (a rewritten key line
  // leaves its old text behind, and keeps the name), so the index holds no
  // copies of names.
  struct TName {
    uint64_t Hash;
    size_t Start;
    uint32_t Length;
  };
  struct TSectionEntry {
    TName Name;
    uint32_t Header, FirstBlock, LastBlock, FirstKey, LastKey;
    bool KeysIndexed;
  };
  struct TBlock {
    uint32_t Header, Next;
  };
  struct TKeyEntry {
    TName Name;
    uint32_t Line, Section, Next;
  };
  mutable std::vector<TSectionEntry> Sections;
  mutable std::vector<TBlock> Blocks;
  mutable std::vector<TKeyEntry> Keys;
  // Both slot tables in one block, one allocation: entry number + 1; 0 is free.
  mutable std::vector<uint32_t> Slots;
  mutable std::span<uint32_t> SectionSlots, KeySlots;
  mutable bool IndexStale = true;
  // Lookups since the index went stale. The first few walk the lines instead
  // (stopping at the first match): the settings store opens its file anew for
  // each value and makes three lookups, for which a walk costs less than the
  // index. Later ones make the index, which pays off from then on.
  mutable uint32_t LookupsWhileStale = 0;
  static constexpr uint32_t WalkedLookups = 3;

  // Lines and names always lie inside Text, so no bounds are checked here.
  std::string_view TextOf(const TLine& line) const { return {Text.data() + line.Start, line.Length}; }

  TLine Store(std::string_view text, TLineKind kind) {
    if (text.size() > UINT32_MAX) throw std::length_error("INI line too long");
    TLine line{Text.size(), static_cast<uint32_t>(text.size()), kind};
    Text.append(text);
    return line;
  }

  void Load();
  void Parse(std::string_view content);
  void Compact();
  std::string Content() const;

  // Index of the first "key=" line of the section, or npos.
  size_t FindKey(std::string_view section, std::string_view key) const;
  size_t FindSection(std::string_view section) const;
  // The number of the section's index entry, or NoEntry.
  uint32_t SectionNumber(std::string_view section) const;
  void BuildIndex() const;
  // Indexes the keys of section `number`, once.
  const TSectionEntry& WithKeys(uint32_t number) const;
  uint32_t FindSectionEntry(std::string_view name, uint64_t hash) const;
  uint32_t FindKeyEntry(uint32_t section, std::string_view key, uint64_t hash) const;
  // `part` is a piece of Text.
  TName NameAt(std::string_view part, uint64_t hash) const {
    return {hash, static_cast<size_t>(part.data() - Text.data()), static_cast<uint32_t>(part.size())};
  }
  std::string_view NameOf(const TName& name) const { return {Text.data() + name.Start, name.Length}; }
  // Lines were added or removed, so the index no longer fits them.
  void LinesMoved();
  void Unindex() {
    IndexStale = true;
    LookupsWhileStale = 0;
  }
  bool Walks() const { return IndexStale && ++LookupsWhileStale <= WalkedLookups; }
  size_t WalkToSection(std::string_view section) const;
  size_t WalkToKey(std::string_view section, std::string_view key) const;
  void Changed();
  // Drops the lines for which remove(line) is true, asked once per line in
  // file order (so it may follow the sections as it goes).
  template <typename Remove>
  void RemoveLines(Remove remove);
};

void TIniFile::TData::Load() {
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Incomplete = errno != ENOENT && errno != ENOTDIR;
    if (Incomplete) IncompleteReason = "it could not be read: " + std::generic_category().message(errno);
    return;
  }
  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    Incomplete = true;
    IncompleteReason = "it is not a plain file";
  } else {
    // One byte more than the limit tells a file at the limit from a longer one.
    content.resize(std::min(static_cast<size_t>(std::max<off_t>(info.st_size, 0)), ReadLimit) + 1);
    size_t done = 0;
    while (done < content.size()) {
      ssize_t n = ::read(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Incomplete = true;
        IncompleteReason = "it could not be read: " + std::generic_category().message(errno);
      }
      if (n <= 0) break;
      done += static_cast<size_t>(n);
      // A file that grew while being read gets room up to the limit.
      if (done == content.size() && content.size() <= ReadLimit)
        content.resize(std::min(content.size() * 2, ReadLimit + 1));
    }
    content.resize(done);
    if (done > ReadLimit) {
      Incomplete = true;
      IncompleteReason = "it is larger than 16 MiB";
      content.resize(ReadLimit);
    }
    // Only whole lines of a partly read file count.
    if (Incomplete) content.resize(content.rfind('\n') + 1);
  }
  ::close(fd);
  Parse(content);
}

void TIniFile::TData::Parse(std::string_view content) {
  if (content.substr(0, 3) == "\xEF\xBB\xBF") {
    ByteOrderMark = true;
    content.remove_prefix(3);
  }
  Text.reserve(content.size());
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;

    TLineKind kind = Classify(line);
    if (kind == lkOther && !Lines.empty() && Lines.back().Kind == lkOther) {
      // Joined to the run before; the run's text is the last thing in Text.
      Text.push_back('\n');
      Text.append(line);
      Lines.back().Length += static_cast<uint32_t>(line.size() + 1);
    } else {
      Lines.push_back(Store(line, kind));
    }
  }
  CompactAt = std::max(CompactAt, 2 * Text.size());
}

// Rewriting keys leaves their old text behind in Text; once the dead text
// outweighs the live, the live text is copied afresh.
void TIniFile::TData::Compact() {
  if (Text.size() < CompactAt) return;
  std::string live;
  for (TLine& line : Lines) {
    size_t start = live.size();
    live.append(TextOf(line));
    line.Start = start;
  }
  Text = std::move(live);
  CompactAt = std::max(CompactAt, 2 * Text.size());
  Unindex();  // its names point into the old text
}

std::string TIniFile::TData::Content() const {
  std::string content = ByteOrderMark ? "\xEF\xBB\xBF" : "";
  for (const TLine& line : Lines) {
    content.append(TextOf(line));
    content.push_back('\n');
  }
  return content;
}

namespace {

uint64_t KeyHash(uint32_t section, uint64_t nameHash) { return nameHash ^ (section * 0x9E3779B97F4A7C15u); }

void Insert(std::span<uint32_t> slots, uint64_t hash, size_t entry) {
  const size_t mask = slots.size() - 1;
  size_t slot = hash & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = static_cast<uint32_t>(entry + 1);
}

}  // namespace

uint32_t TIniFile::TData::FindSectionEntry(std::string_view name, uint64_t hash) const {
  const size_t mask = SectionSlots.size() - 1;
  for (size_t slot = hash & mask; SectionSlots[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t entry = SectionSlots[slot] - 1;
    const TName& found = Sections[entry].Name;
    if (found.Hash == hash && SameName(NameOf(found), name)) return entry;
  }
  return NoEntry;
}

uint32_t TIniFile::TData::FindKeyEntry(uint32_t section, std::string_view key, uint64_t hash) const {
  const size_t mask = KeySlots.size() - 1;
  for (size_t slot = hash & mask; KeySlots[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t entry = KeySlots[slot] - 1;
    const TKeyEntry& found = Keys[entry];
    if (found.Name.Hash == hash && found.Section == section && SameName(NameOf(found.Name), key)) return entry;
  }
  return NoEntry;
}

void TIniFile::TData::BuildIndex() const {
  if (Lines.size() >= NoEntry) throw std::length_error("INI file has too many lines");
  size_t headers = 0, keys = 0;
  for (const TLine& line : Lines) {
    headers += line.Kind == lkSection;
    keys += line.Kind == lkKey;
  }
  Sections.clear();
  Blocks.clear();
  Keys.clear();
  Sections.reserve(headers);
  Blocks.reserve(headers);
  Keys.reserve(keys);
  const size_t sectionSlots = SlotsFor(headers);
  Slots.assign(sectionSlots + SlotsFor(keys), 0);
  SectionSlots = std::span(Slots).first(sectionSlots);
  KeySlots = std::span(Slots).subspan(sectionSlots);
  for (uint32_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].Kind != lkSection) continue;
    std::string_view name = SectionNameOf(TextOf(Lines[i]));
    const uint64_t hash = NameHash(name);
    const auto block = static_cast<uint32_t>(Blocks.size());
    Blocks.push_back({i, NoEntry});
    uint32_t number = FindSectionEntry(name, hash);
    if (number == NoEntry) {
      number = static_cast<uint32_t>(Sections.size());
      Sections.push_back({NameAt(name, hash), i, block, block, NoEntry, NoEntry, false});
      Insert(SectionSlots, hash, number);
    } else {
      Blocks[Sections[number].LastBlock].Next = block;
      Sections[number].LastBlock = block;
    }
  }
  IndexStale = false;
}

const TIniFile::TData::TSectionEntry& TIniFile::TData::WithKeys(uint32_t number) const {
  TSectionEntry& section = Sections[number];
  if (section.KeysIndexed) return section;
  for (uint32_t block = section.FirstBlock; block != NoEntry; block = Blocks[block].Next) {
    for (uint32_t i = Blocks[block].Header + 1; i < Lines.size() && Lines[i].Kind != lkSection; ++i) {
      if (Lines[i].Kind != lkKey) continue;
      std::string_view key = KeyOf(TextOf(Lines[i]));
      const uint64_t hash = KeyHash(number, NameHash(key));
      if (FindKeyEntry(number, key, hash) != NoEntry) continue;
      const auto entry = static_cast<uint32_t>(Keys.size());
      Keys.push_back({NameAt(key, hash), i, number, NoEntry});
      Insert(KeySlots, hash, entry);
      (section.LastKey == NoEntry ? section.FirstKey : Keys[section.LastKey].Next) = entry;
      section.LastKey = entry;
    }
  }
  section.KeysIndexed = true;
  return section;
}

uint32_t TIniFile::TData::SectionNumber(std::string_view section) const {
  if (IndexStale) BuildIndex();
  return FindSectionEntry(section, NameHash(section));
}

size_t TIniFile::TData::WalkToSection(std::string_view section) const {
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Lines[i].Kind == lkSection && SameName(SectionNameOf(TextOf(Lines[i])), section)) return i;
  return std::string::npos;
}

// The first key line of that name in any block of the section, in file order.
size_t TIniFile::TData::WalkToKey(std::string_view section, std::string_view key) const {
  bool inside = false;
  for (size_t i = 0; i < Lines.size(); ++i) {
    const TLine& line = Lines[i];
    if (line.Kind == lkSection)
      inside = SameName(SectionNameOf(TextOf(line)), section);
    else if (inside && line.Kind == lkKey && SameName(KeyOf(TextOf(line)), key))
      return i;
  }
  return std::string::npos;
}

size_t TIniFile::TData::FindSection(std::string_view section) const {
  if (Walks()) return WalkToSection(section);
  const uint32_t entry = SectionNumber(section);
  return entry == NoEntry ? std::string::npos : Sections[entry].Header;
}

size_t TIniFile::TData::FindKey(std::string_view section, std::string_view key) const {
  if (Walks()) return WalkToKey(section, key);
  const uint32_t entry = SectionNumber(section);
  if (entry == NoEntry) return std::string::npos;
  WithKeys(entry);
  const uint32_t found = FindKeyEntry(entry, key, KeyHash(entry, NameHash(key)));
  return found == NoEntry ? std::string::npos : Keys[found].Line;
}

void TIniFile::TData::LinesMoved() {
  Unindex();
  Changed();
}

void TIniFile::TData::Changed() {
  Modified = true;
  Compact();
}

template <typename Remove>
void TIniFile::TData::RemoveLines(Remove remove) {
  size_t kept = 0;
  for (size_t i = 0; i < Lines.size(); ++i)
    if (!remove(Lines[i])) Lines[kept++] = Lines[i];
  if (kept == Lines.size()) return;
  Lines.resize(kept);
  LinesMoved();
}

TIniFile::TIniFile(std::string fileName) : Data(new TData) {
  Data->FileName = std::move(fileName);
  Data->Load();
}

TIniFile::~TIniFile() {
  if (Data->Modified) UpdateFile();
  delete Data;
}

const std::string& TIniFile::FileName() const { return Data->FileName; }

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  size_t i = Data->FindKey(Trim(section), Trim(key));
  if (i == std::string::npos) return defaultValue;
  return std::string(ValueOf(Data->TextOf(Data->Lines[i])));
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  size_t i = Data->FindKey(Trim(section), Trim(key));
  if (i == std::string::npos) return defaultValue;
  return ParseInteger(ValueOf(Data->TextOf(Data->Lines[i]))).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  std::string sectionName = OneLine(Trim(section));
  std::string keyName = OneLine(Trim(key));
  if (keyName.empty()) return;  // a line "=value" is no key
  std::string line = "=" + OneLine(value);
  TData& d = *Data;

  size_t i = d.FindKey(sectionName, keyName);
  if (i != std::string::npos) {
    // The key keeps its spelling in the file.
    std::string_view old = d.TextOf(d.Lines[i]);
    if (ValueOf(old) == Trim(std::string_view(line).substr(1))) return;
    line.insert(0, KeyOf(old));
    d.Lines[i] = d.Store(line, lkKey);
    d.Changed();
    return;
  }
  line.insert(0, keyName);

  size_t header = d.FindSection(sectionName);
  if (header != std::string::npos) {
    // After the section's last key, so comments and blank lines that lead
    // into the next section stay with it.
    size_t last = header;
    for (size_t j = header + 1; j < d.Lines.size() && d.Lines[j].Kind != lkSection; ++j)
      if (d.Lines[j].Kind == lkKey) last = j;
    d.Lines.insert(d.Lines.begin() + static_cast<ptrdiff_t>(last + 1), d.Store(line, lkKey));
  } else {
    // A new section at the end, set off by a blank line.
    if (!d.Lines.empty()) {
      std::string_view tail = d.TextOf(d.Lines.back());
      if (d.Lines.back().Kind != lkOther || !(tail.empty() || tail.back() == '\n'))
        d.Lines.push_back(d.Store("", lkOther));
    }
    d.Lines.push_back(d.Store("[" + sectionName + "]", lkSection));
    d.Lines.push_back(d.Store(line, lkKey));
  }
  d.LinesMoved();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
  return Data->FindSection(Trim(section)) != std::string::npos;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Data->FindKey(Trim(section), Trim(key)) != std::string::npos;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  const uint32_t entry = Data->SectionNumber(Trim(section));
  if (entry == NoEntry) return keys;
  for (uint32_t k = Data->WithKeys(entry).FirstKey; k != NoEntry; k = Data->Keys[k].Next)
    keys.emplace_back(Data->NameOf(Data->Keys[k].Name));
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  if (Data->IndexStale) Data->BuildIndex();
  std::vector<std::string> sections;
  sections.reserve(Data->Sections.size());
  for (const auto& entry : Data->Sections) sections.emplace_back(Data->NameOf(entry.Name));
  return sections;
}

void TIniFile::EraseSection(const std::string& section) {
  std::string_view name = Trim(section);
  bool inside = false;
  Data->RemoveLines([&](const TLine& line) {
    if (line.Kind == lkSection) inside = SameName(SectionNameOf(Data->TextOf(line)), name);
    return inside;
  });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  std::string_view sectionName = Trim(section), keyName = Trim(key);
  bool inside = false;
  Data->RemoveLines([&](const TLine& line) {
    std::string_view text = Data->TextOf(line);
    if (line.Kind == lkSection) inside = SameName(SectionNameOf(text), sectionName);
    return inside && line.Kind == lkKey && SameName(KeyOf(text), keyName);
  });
}

bool TIniFile::UpdateFile() {
  Data->UpdateError.clear();
  if (!Data->Modified) return true;
  if (Data->Incomplete) {
    // What was not read would be lost by writing the file back.
    Data->UpdateError = Data->IncompleteReason;
    return false;
  }
  std::string content = Data->Content();
  const TSafeFileResult result = WriteFileSafely(Data->FileName, content.data(), content.size());
  if (!result.Ok()) {
    Data->UpdateError = SafeFileFailureText(result);
    return false;
  }
  Data->Modified = false;
  return true;
}

const std::string& TIniFile::UpdateError() const { return Data->UpdateError; }

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::string exact = folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
  std::error_code error;
  if (fs::exists(exact, error) && !fs::is_directory(exact, error)) return exact;

  // Of several names that differ only in case, the first in byte order, so
  // the choice does not depend on the order of the folder's entries.
  std::string best;
  fs::directory_iterator entries(folder.empty() ? "." : folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string entry = entries->path().filename().string();
    std::error_code kindError;
    if (!SameName(entry, name) || entries->is_directory(kindError)) continue;
    if (best.empty() || entry < best) best = entry;
  }
  if (best.empty()) return exact;
  return exact.substr(0, exact.size() - name.size()) + best;
}
