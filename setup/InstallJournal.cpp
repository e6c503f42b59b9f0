// The journal's bytes, as this writer lays them down and ParseInstallJournal
// reads them back.
//
// The file is a run of entries, each framed alike:
//   length   u32, the bytes of the body (1 .. 64 KiB)
//   body     a tag byte and the tag's fields
//   checksum u32, FNV-1a of the body
// Numbers are little-endian; a text is a u32 count of UTF-16 units and the
// units; an identity is three u32 (volume, index high, index low).  An entry
// cut short, or one whose checksum, length or fields do not hold, ends the
// journal there: the whole entries before it count.
//
// The first entry is the header, every other entry follows it:
//   'H' format u32, folder text, folder identity, aside folder text (below
//       the folder).  Format 2 is written; format 1 (an earlier release's,
//       with 'M' and 'V' moves and no plan) is still read; others are
//       refused.
//   'F' / 'A' a folder made for the install folder / for the aside folder:
//       its path, base and names below the base (texts), base identity
//   'P' a plan: the first item's index u32, a count u32, and that many
//       names below the folder, the package's items in order.  The earlier
//       file at item i's name goes aside to <i / 100>\<its own path>: a
//       later run knows every name the step may touch and where its earlier
//       file is, before the first of them moves.
//   'V' a move the plan does not cover: the name below the folder and its
//       place below the aside folder, on the disk before the file moves
//   'M' an earlier release's move: the name, moved to its own path aside
//   'C' a file the step created: name, identity, creation time u64
//   'W' a file the step wrote whole: name, identity, size u64, last write u64
//   'D' a folder the step made: name, identity
//   'S' the step has succeeded: what is aside goes, nothing is taken back
//   'E' the same, with the uninstall entry the run writes: its key, the
//       count of values, and each value's name, kind ('N' a number, 'T' a
//       text) and content
//
// Flushed to the disk: everything up to the value that names the journal on
// the machine (the header, the made folders, the plan), and each 'V' before
// its move.  The proofs ('C', 'W', 'D') are handed to the system as they
// come and reach the disk with the next flush or an orderly restart.

#include "setup/InstallJournal.h"

#include <algorithm>

#include "foundation/LinkFreeFolder.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/TextConv.h"
#include "setup/InstallFolder.h"
#include "setup/InstallTarget.h"
#include "setup/InterruptedInstalls.h"

namespace {

constexpr uint32_t kFormat = 2;
// An earlier release's journal: moves by their order, no plan.
constexpr uint32_t kEarlierFormat = 1;
// No entry of a sound journal comes near this: a longer one is damage.
constexpr uint32_t kLongestEntry = 64 * 1024;

enum EntryTag : uint8_t {
    kHeader = 'H',
    kMadeForFolder = 'F',
    kMadeForAside = 'A',
    kSucceeded = 'S',
    // A move with its place aside; an earlier release's moves ('M') have
    // none.
    kMovedTo = 'V',
    // The step succeeded, with the uninstall entry the run writes: its key,
    // the number of values, and each value's name, kind ('N' a number, 'T'
    // a text) and content.
    kSucceededWithEntry = 'E',
    kPlan = 'P',
};

// Names per plan entry: a hundred names of the longest a folder's path
// allows stay well below the longest entry.
constexpr size_t kNamesPerPlanEntry = 100;

// FNV-1a: enough to tell an entry that was cut short or overwritten.
uint32_t Checksum(const char* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<uint8_t>(data[i]);
        hash *= 16777619u;
    }
    return hash;
}

void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutU64(std::string& out, ULONGLONG value)
{
    PutU32(out, static_cast<uint32_t>(value));
    PutU32(out, static_cast<uint32_t>(value >> 32));
}

void PutText(std::string& out, const std::wstring& text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    for (wchar_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
}

// Narrow text (the uninstall entry's, in the ANSI code page) as its bytes.
void PutBytes(std::string& out, const std::string& text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

void PutIdentity(std::string& out, const FileIdentity& identity)
{
    PutU32(out, identity.volume);
    PutU32(out, identity.indexHigh);
    PutU32(out, identity.indexLow);
}

// One entry: its length, its tag and fields, their checksum.
std::string Frame(const std::string& body)
{
    std::string entry;
    entry.reserve(body.size() + 8);
    PutU32(entry, static_cast<uint32_t>(body.size()));
    entry += body;
    PutU32(entry, Checksum(body.data(), body.size()));
    return entry;
}

class Reader {
public:
    Reader(const char* data, size_t size) : m_data(data), m_size(size) {}

    bool U32(uint32_t& value)
    {
        if (m_size - m_at < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(m_data[m_at + i])) << (8 * i);
        m_at += 4;
        return true;
    }
    bool U64(ULONGLONG& value)
    {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!U32(low) || !U32(high))
            return false;
        value = (static_cast<ULONGLONG>(high) << 32) | low;
        return true;
    }
    bool Text(std::wstring& text)
    {
        uint32_t count = 0;
        if (!U32(count) || count > (m_size - m_at) / 2)
            return false;
        text.resize(count);
        for (uint32_t i = 0; i < count; ++i, m_at += 2)
            text[i] = static_cast<wchar_t>(static_cast<uint8_t>(m_data[m_at]) |
                                           (static_cast<uint8_t>(m_data[m_at + 1]) << 8));
        return true;
    }
    bool Narrow(std::string& text)
    {
        uint32_t count = 0;
        const char* bytes = nullptr;
        if (!U32(count) || !Bytes(count, bytes))
            return false;
        text.assign(bytes, count);
        return true;
    }
    bool Identity(FileIdentity& identity)
    {
        uint32_t volume = 0;
        uint32_t high = 0;
        uint32_t low = 0;
        if (!U32(volume) || !U32(high) || !U32(low))
            return false;
        identity.volume = volume;
        identity.indexHigh = high;
        identity.indexLow = low;
        return true;
    }
    bool Tag(uint8_t& tag)
    {
        if (m_at >= m_size)
            return false;
        tag = static_cast<uint8_t>(m_data[m_at++]);
        return true;
    }
    bool Bytes(uint32_t count, const char*& bytes)
    {
        if (m_size - m_at < count)
            return false;
        bytes = m_data + m_at;
        m_at += count;
        return true;
    }
    bool AtEnd() const { return m_at == m_size; }
    size_t Left() const { return m_size - m_at; }

private:
    const char* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Names below the folder that stay below it: no empty, "." or ".." name,
// no drive, stream or other separator.
bool IsNamesBelow(const std::wstring& below)
{
    if (below.empty() || below.back() == L'\\')
        return false;
    for (const std::wstring& name : SplitBySeparator(below, L"\\")) {
        if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/:") != std::wstring::npos)
            return false;
        for (wchar_t c : name)
            if (c < 32)
                return false;
    }
    return true;
}

std::string EntryBody(const UninstallEntry& entry)
{
    std::string body(1, static_cast<char>(kSucceededWithEntry));
    PutBytes(body, entry.key);
    PutU32(body, static_cast<uint32_t>(entry.values.size()));
    for (const UninstallEntryValue& value : entry.values) {
        PutBytes(body, value.name);
        body.push_back(value.number ? 'N' : 'T');
        if (value.number)
            PutU32(body, value.value);
        else
            PutBytes(body, value.text);
    }
    return body;
}

bool ReadUninstallEntry(Reader& reader, UninstallEntry& entry)
{
    uint32_t count = 0;
    if (!reader.Narrow(entry.key) || !reader.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        UninstallEntryValue value;
        uint8_t kind = 0;
        if (!reader.Narrow(value.name) || !reader.Tag(kind))
            return false;
        value.number = kind == 'N';
        if (value.number ? !reader.U32(value.value) : kind != 'T' || !reader.Narrow(value.text))
            return false;
        entry.values.push_back(value);
    }
    return true;
}

bool ReadMade(Reader& reader, CreatedFolders::Made& made)
{
    return reader.Text(made.strPath) && reader.Text(made.strBase) && reader.Text(made.strBelow) &&
           reader.Identity(made.baseIdentity);
}

// A plan's names, each at its item's index.
bool ReadPlan(Reader& reader, InstallJournalRecord& record)
{
    uint32_t first = 0;
    uint32_t count = 0;
    // Written in order, each plan entry goes on where the last one ended;
    // each name takes at least its count, so a count past the entry is
    // damage.
    if (!reader.U32(first) || !reader.U32(count) || first != record.planned.size() || count > reader.Left() / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::wstring name;
        if (!reader.Text(name) || !IsNamesBelow(name))
            return false;
        record.planned.push_back(std::move(name));
    }
    return true;
}

// One entry's fields, by its tag; false for an unknown tag or fields that
// do not fit it.
bool ReadEntry(Reader& reader, uint8_t tag, InstallJournalRecord& record)
{
    switch (tag) {
    case kMadeForFolder:
    case kMadeForAside: {
        CreatedFolders::Made made;
        if (!ReadMade(reader, made))
            return false;
        (tag == kMadeForFolder ? record.madeForFolder : record.madeForAside).push_back(made);
        return true;
    }
    case kSucceeded:
        record.succeeded = true;
        return true;
    case kSucceededWithEntry: {
        UninstallEntry entry;
        if (!ReadUninstallEntry(reader, entry))
            return false;
        record.entry = entry;
        record.succeeded = true;
        return true;
    }
    case kPlan:
        return ReadPlan(reader, record);
    default:
        break;
    }
    InstallJournalEntry entry;
    entry.kind = tag == kMovedTo ? InstallJournalKind::Moved : static_cast<InstallJournalKind>(tag);
    if (!reader.Text(entry.below) || !IsNamesBelow(entry.below))
        return false;
    if (tag == kMovedTo && !(reader.Text(entry.aside) && IsNamesBelow(entry.aside)))
        return false;
    switch (entry.kind) {
    case InstallJournalKind::Created:
        if (!reader.Identity(entry.identity) || !reader.U64(entry.time))
            return false;
        break;
    case InstallJournalKind::Written:
        if (!reader.Identity(entry.identity) || !reader.U64(entry.size) || !reader.U64(entry.time))
            return false;
        break;
    case InstallJournalKind::FolderMade:
        if (!reader.Identity(entry.identity))
            return false;
        break;
    case InstallJournalKind::Moved:
        break;
    default:
        return false;
    }
    record.entries.push_back(entry);
    return true;
}

bool ReadHeader(Reader& reader, InstallJournalRecord& record)
{
    uint8_t tag = 0;
    uint32_t format = 0;
    return reader.Tag(tag) && tag == kHeader && reader.U32(format) &&
           (format == kFormat || format == kEarlierFormat) &&
           reader.Text(record.folder) && reader.Identity(record.folderIdentity) && reader.Text(record.asideBelow) &&
           IsNamesBelow(record.asideBelow) && reader.AtEnd();
}

} // namespace

bool ParseInstallJournal(const std::string& bytes, InstallJournalRecord& record)
{
    record = InstallJournalRecord();
    Reader frames(bytes.data(), bytes.size());
    for (bool first = true; !frames.AtEnd(); first = false) {
        uint32_t length = 0;
        const char* body = nullptr;
        uint32_t checksum = 0;
        const bool whole = frames.U32(length) && length != 0 && length <= kLongestEntry &&
                           frames.Bytes(length, body) && frames.U32(checksum) && checksum == Checksum(body, length);
        if (first) {
            Reader header(body, whole ? length : 0);
            if (!whole || !ReadHeader(header, record))
                return false;
            continue;
        }
        uint8_t tag = 0;
        Reader fields(body, whole ? length : 0);
        if (!whole || !fields.Tag(tag) || !ReadEntry(fields, tag, record) || !fields.AtEnd()) {
            record.torn = true;
            break;
        }
    }
    return !record.folder.empty();
}

std::wstring InstallJournal::NameFor(const std::wstring& asideName)
{
    return asideName + L".journal";
}

bool InstallJournal::Begin(const InstallFolder& folder, const std::wstring& asideBelow, const std::wstring& keyPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Reset();
    std::wstring parentBelow;
    std::wstring asideName;
    SplitParentAndName(asideBelow, parentBelow, asideName);
    FileIdentity identity;
    if (parentBelow.empty() || !folder.IsHeld() || !folder.Held().GetIdentity(identity))
        return Failed(ERROR_BAD_PATHNAME);
    LinkFreeFolder parent;
    if (!parent.Open(folder.Path(), parentBelow, false, false, &identity))
        return Failed(parent.GetLastError());
    const std::wstring name = NameFor(asideName);
    m_file.Reset(parent.OpenFile(name, GENERIC_WRITE, FILE_SHARE_READ, LinkFreeCreate::CreateNew));
    if (!m_file.IsValid())
        return Failed(parent.GetLastError());
    m_keyPath = keyPath;
    m_name = name;
    m_folder = folder.Path();
    m_folderIdentity = identity;
    m_valueName = asideName;
    m_journalPath = parent.PathOf(name);
    std::string header(1, static_cast<char>(kHeader));
    PutU32(header, kFormat);
    PutText(header, m_folder);
    PutIdentity(header, identity);
    PutText(header, asideBelow);
    return Append(Frame(header));
}

bool InstallJournal::Failed(DWORD error)
{
    m_error = error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error;
    SetLastError(m_error);
    return false;
}

DWORD InstallJournal::LastError() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

bool InstallJournal::IsPublished() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_published && !m_writeFailed;
}

bool InstallJournal::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.IsValid();
}

std::wstring InstallJournal::ValueName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.IsValid() ? m_valueName : std::wstring();
}

bool InstallJournal::Append(const std::string& entry)
{
    if (!m_file.IsValid())
        return Failed(m_error);
    if (m_writeFailed)
        return Failed(m_error);
    DWORD written = 0;
    if (WriteFile(m_file.Get(), entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr) &&
        written == entry.size())
        return true;
    Failed(GetLastError());
    LogPrintf("The install's journal could not be written (error %lu): a run cut off from here on cannot be "
              "finished whole by the next one.\n",
              m_error);
    // A part of an entry is on the disk now: nothing written after it
    // would count, so nothing more is.
    m_writeFailed = true;
    return false;
}

bool InstallJournal::Flush()
{
    if (FlushFileBuffers(m_file.Get()))
        return true;
    Failed(GetLastError());
    LogPrintf("The install's journal could not be written to the disk (error %lu).\n", m_error);
    m_writeFailed = true;
    return false;
}

void InstallJournal::NoteMadeFolders(bool forAside, const std::vector<CreatedFolders::Made>& made)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_file.IsValid())
        return;
    (forAside ? m_madeForAside : m_madeForFolder) = made;
    for (const CreatedFolders::Made& folder : made) {
        std::string entry(1, static_cast<char>(forAside ? kMadeForAside : kMadeForFolder));
        PutText(entry, folder.strPath);
        PutText(entry, folder.strBase);
        PutText(entry, folder.strBelow);
        PutIdentity(entry, folder.baseIdentity);
        Append(Frame(entry));
    }
}

void InstallJournal::NoteCreated(const std::wstring& below, const FileIdentity& identity, ULONGLONG creationTime)
{
    std::string entry(1, static_cast<char>(InstallJournalKind::Created));
    PutText(entry, below);
    PutIdentity(entry, identity);
    PutU64(entry, creationTime);
    std::lock_guard<std::mutex> lock(m_lock);
    Append(Frame(entry));
}

void InstallJournal::NoteWritten(const std::wstring& below, const FileIdentity& identity, ULONGLONG size,
                                 ULONGLONG lastWrite)
{
    std::string entry(1, static_cast<char>(InstallJournalKind::Written));
    PutText(entry, below);
    PutIdentity(entry, identity);
    PutU64(entry, size);
    PutU64(entry, lastWrite);
    std::lock_guard<std::mutex> lock(m_lock);
    Append(Frame(entry));
}

void InstallJournal::NoteFolderMade(const std::wstring& below, const FileIdentity& identity)
{
    std::string entry(1, static_cast<char>(InstallJournalKind::FolderMade));
    PutText(entry, below);
    PutIdentity(entry, identity);
    std::lock_guard<std::mutex> lock(m_lock);
    Append(Frame(entry));
}

bool InstallJournal::NoteMoved(const std::wstring& below, const std::wstring& aside)
{
    std::string entry(1, static_cast<char>(kMovedTo));
    PutText(entry, below);
    PutText(entry, aside);
    std::lock_guard<std::mutex> lock(m_lock);
    // On the disk before the file moves, whatever stops the machine then.
    return Append(Frame(entry)) && Flush();
}

bool InstallJournal::NotePlan(const std::vector<std::wstring>& names)
{
    // All in one write: the plan goes to the disk with the next flush,
    // before the first file moves.
    std::string entries;
    for (size_t first = 0; first < names.size(); first += kNamesPerPlanEntry) {
        const size_t count = std::min(kNamesPerPlanEntry, names.size() - first);
        std::string body(1, static_cast<char>(kPlan));
        PutU32(body, static_cast<uint32_t>(first));
        PutU32(body, static_cast<uint32_t>(count));
        for (size_t i = first; i < first + count; ++i)
            PutText(body, names[i]);
        if (body.size() > kLongestEntry) {
            std::lock_guard<std::mutex> lock(m_lock);
            return Failed(ERROR_BUFFER_OVERFLOW);
        }
        entries += Frame(body);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    return Append(entries);
}

void InstallJournal::NoteSucceeded(const UninstallEntry& entry)
{
    const std::string body = entry.key.empty() ? std::string(1, static_cast<char>(kSucceeded)) : EntryBody(entry);
    std::lock_guard<std::mutex> lock(m_lock);
    Append(Frame(body));
    if (m_file.IsValid())
        FlushFileBuffers(m_file.Get());
}

bool InstallJournal::Publish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_file.IsValid() || m_writeFailed)
        return Failed(m_error);
    // What a later run needs (the folder, its made folders, the plan) is on
    // the disk before the value names it, should the machine then stop.
    if (!Flush())
        return false;
    m_published = AddInterruptedInstall(m_keyPath, {m_valueName, m_folder, m_journalPath});
    return m_published || Failed(GetLastError());
}

std::vector<std::wstring> InstallJournal::End(bool removeMadeFolders)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::wstring> stay;
    if (m_name.empty())
        return stay;
    m_file.Close();
    if (!Remove(m_folder, m_folderIdentity, m_name)) {
        // Its value stays: the next run finds the journal and finishes
        // what it names (again), and then removes it.
        LogPrintf("The install's journal (%s) could not be removed (error %lu).\n", WideToAnsi(m_journalPath).c_str(),
                  GetLastError());
        Reset();
        return stay;
    }
    if (m_published)
        RemoveInterruptedInstall(m_keyPath, m_valueName);
    if (removeMadeFolders) {
        // Deepest first: the aside folder's, then the install folder's.
        CreatedFolders made;
        made.Adopt(m_madeForFolder);
        made.Adopt(m_madeForAside);
        stay = made.Remove();
    }
    Reset();
    return stay;
}

void InstallJournal::Keep()
{
    std::lock_guard<std::mutex> lock(m_lock);
    Reset();
}

void InstallJournal::Reset()
{
    m_file.Close();
    m_keyPath.clear();
    m_name.clear();
    m_valueName.clear();
    m_journalPath.clear();
    m_folder.clear();
    m_folderIdentity = FileIdentity();
    m_published = false;
    m_writeFailed = false;
    m_error = ERROR_SUCCESS;
    m_madeForFolder.clear();
    m_madeForAside.clear();
}

bool InstallJournal::Remove(const std::wstring& folder, const FileIdentity& folderIdentity, const std::wstring& name)
{
    LinkFreeFolder parent;
    if (!parent.Open(folder, kAsideFolderName, false, false, &folderIdentity))
        return IsNotFoundError(parent.GetLastError());
    if (parent.DeleteFile(name, nullptr))
        return true;
    const DWORD error = parent.GetLastError();
    SetLastError(error);
    return IsNotFoundError(error);
}
