// The identity map: entries in registration order, one chain of entries per element. The
// chains' heads are found by the element's number in its loaded file, in an array per file; an
// element that was not loaded is filed by address in a flat hash map.
#include "IdentityMap.h"

#include <telmur/Model.h>

#include <telmur60.h>

#include <Halvoran/BaseDLL.h>

#include <cstring>

namespace {

// The key's address is its hash, and the table keeps it as it is (it is never 0 or 1, the one
// value the table files differently): equal hashes are equal keys, so a slot need not hold its
// key.
std::uint64_t hashOf(const telmur60::IdObject* key) noexcept {
    // ACL_AddressHome files an address near its neighbours.
    static_assert(alignof(telmur60::IdObject) > 1);
    return reinterpret_cast<std::uintptr_t>(key);
}

} // namespace

TELMUR_IdentityMap::~TELMUR_IdentityMap() {
    release();
}

void TELMUR_IdentityMap::release() noexcept {
    m_entries.removeAllFreeBuf();
    m_index.clear();
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(m_files.size()); ++i)
        BaseDLL::FastFree(m_files[i].slots);
    m_files.removeAllFreeBuf();
    m_lastFile = 0;
    m_live = 0;
}

TELMUR_IdentityMap::FileSlots* TELMUR_IdentityMap::findFile(const void* file) const noexcept {
    const auto count = static_cast<std::uint32_t>(m_files.size());
    // Wrappers are made and deleted a file at a time: the last file found is most often it.
    if (m_lastFile < count && m_files[m_lastFile].file == file)
        return const_cast<FileSlots*>(&m_files[m_lastFile]);
    for (std::uint32_t i = 0; i < count; ++i)
        if (m_files[i].file == file) {
            m_lastFile = i;
            return const_cast<FileSlots*>(&m_files[i]);
        }
    return nullptr;
}

TELMUR_IdentityMap::FileSlots* TELMUR_IdentityMap::addFile(const void* file,
                                                           std::uint32_t count) noexcept {
    if (FileSlots* found = findFile(file))
        return found;
    auto* slots = static_cast<Slot*>(BaseDLL::FastMalloc(std::size_t(count) * sizeof(Slot)));
    if (!slots)
        return nullptr;
    FileSlots* added = m_files.push_back_allocate();
    if (!added) {
        BaseDLL::FastFree(slots);
        return nullptr;
    }
    std::memset(slots, 0xFF, std::size_t(count) * sizeof(Slot)); // every chain kNone
    *added = FileSlots{file, slots, count, 0};
    m_lastFile = static_cast<std::uint32_t>(m_files.size() - 1);
    return added;
}

void TELMUR_IdentityMap::dropFile(std::uint32_t index) noexcept {
    BaseDLL::FastFree(m_files[index].slots);
    m_files.removeFast(static_cast<int>(index));
    m_lastFile = 0;
}

TELMUR_IdentityMap::Slot*
TELMUR_IdentityMap::findSlot(const telmur60::IdObject* key) const noexcept {
    if (!key)
        return nullptr;
    if (const void* file = key->GetFile()) {
        FileSlots* slots = findFile(file);
        const std::uint32_t number = key->GetNumber();
        return slots && number < slots->count ? &slots->slots[number] : nullptr;
    }
    return m_index.find(hashOf(key), [](const Slot&) { return true; });
}

void TELMUR_IdentityMap::link(std::uint32_t index, const telmur60::IdObject* key) noexcept {
    Entry& entry = m_entries[index];
    entry.next = kNone;
    Slot* slot = nullptr;
    if (const void* file = key->GetFile()) {
        FileSlots* slots = findFile(file); // made by insert before
        slot = &slots->slots[key->GetNumber()];
        ++slots->entries;
    } else {
        bool inserted = false;
        slot = m_index.findOrInsert(
            hashOf(key), [](const Slot&) { return true; }, Slot{index, index}, inserted);
        if (!slot || inserted)
            return;
    }
    if (slot->head == kNone)
        slot->head = index;
    else
        m_entries[slot->tail].next = index;
    slot->tail = index;
}

void TELMUR_IdentityMap::compactIfSparse() noexcept {
    if (m_walks)
        return;
    if (m_live == 0) {
        release();
        return;
    }
    const auto count = static_cast<std::uint32_t>(m_entries.size());
    if (count - m_live <= m_live)
        return;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (m_entries[i].value)
            m_entries[kept++] = m_entries[i];
    m_entries.resizeShrinkFast(kept);
    // The entries moved, so the chains are linked again: the files' slots emptied, the table
    // sized for the keys it held (those of empty chains included, so the old slots serve when
    // no new ones can be had: this cannot fail); empty chains get no slot.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(m_files.size()); ++i) {
        std::memset(m_files[i].slots, 0xFF, std::size_t(m_files[i].count) * sizeof(Slot));
        m_files[i].entries = 0;
    }
    m_index.resetFor(m_index.size());
    for (std::uint32_t i = 0; i < kept; ++i)
        link(i, &m_entries[i].value->getTELMURIdObject());
    for (auto i = static_cast<std::uint32_t>(m_files.size()); i-- > 0;)
        if (m_files[i].entries == 0)
            dropFile(i);
}

bool TELMUR_IdentityMap::insert(const telmur60::IdObject* key,
                                TELMURWrapper_IdObject* value) noexcept {
    if (!key || !value)
        return false;
    compactIfSparse();
    // Room for the key's slot is made first, even when key has one already, so that link
    // cannot fail.
    const auto index = static_cast<std::uint32_t>(m_entries.size());
    if (index >= kNone / 2)
        return false;
    if (const void* file = key->GetFile()) {
        const FileSlots* slots = addFile(file, key->GetFileObjectCount());
        if (!slots || key->GetNumber() >= slots->count)
            return false;
    } else if (!m_index.reserve(std::uint64_t(m_index.size()) + 1)) {
        return false;
    }
    // Doubling, as a registry of every wrapper grows to many entries.
    if (m_entries.capacity() == index)
        m_entries.reserve(index < 8 ? 16 : 2 * index);
    Entry* entry = m_entries.push_back_allocate();
    if (!entry) {
        // A file's slots made for this entry alone go again.
        if (const void* file = key->GetFile())
            if (FileSlots* slots = findFile(file); slots && slots->entries == 0)
                dropFile(m_lastFile);
        return false;
    }
    *entry = Entry{value, kNone};
    link(index, key);
    ++m_live;
    return true;
}

TELMURWrapper_IdObject* TELMUR_IdentityMap::lookup(const telmur60::IdObject* key) const noexcept {
    const Slot* slot = findSlot(key);
    return slot && slot->head != kNone ? m_entries[slot->head].value : nullptr;
}

bool TELMUR_IdentityMap::remove(const telmur60::IdObject* key,
                                TELMURWrapper_IdObject* value) noexcept {
    Slot* slot = findSlot(key);
    if (!slot || !value)
        return false;
    std::uint32_t previous = kNone;
    std::uint32_t index = slot->head;
    while (index != kNone && m_entries[index].value != value) {
        previous = index;
        index = m_entries[index].next;
    }
    if (index == kNone)
        return false;
    Entry& entry = m_entries[index];
    if (previous == kNone) {
        // An emptied chain keeps its slot (see Slot).
        slot->head = entry.next;
        if (entry.next == kNone)
            slot->tail = kNone;
    } else {
        m_entries[previous].next = entry.next;
        if (slot->tail == index)
            slot->tail = previous;
    }
    entry.value = nullptr;
    entry.next = kNone;
    // A file's slots go with its last entry: the file's address may be another file's next.
    if (const void* file = key->GetFile())
        if (FileSlots* slots = findFile(file); slots && --slots->entries == 0)
            dropFile(m_lastFile);
    // Removed entries are dropped by the next insertion or walk (or all at once when the last
    // entry goes), not here: deleting a document removes its wrappers one after the other.
    if (--m_live == 0 && !m_walks)
        release();
    return true;
}
