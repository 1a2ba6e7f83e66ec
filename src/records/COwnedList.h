#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "CMessageSink.h"

// An ordered list that owns its elements: the account list, an account's
// message records and each rule list. Elements live on the heap, so a pointer
// to one stays valid while others are added, removed or moved; removing an
// element destroys it. Copying the list (where T can be copied) copies every
// element. Every index outside the list is refused without harm.
template <class T> class COwnedList {
public:
    COwnedList() = default;
    COwnedList(const COwnedList& other) {
        m_arrItems.reserve(other.m_arrItems.size());
        for (const auto& item : other.m_arrItems)
            m_arrItems.push_back(std::make_unique<T>(*item));
    }
    COwnedList& operator=(const COwnedList& other) {
        if (this != &other) {
            COwnedList copy(other);
            m_arrItems = std::move(copy.m_arrItems);
        }
        return *this;
    }
    COwnedList(COwnedList&&) noexcept = default;
    COwnedList& operator=(COwnedList&&) noexcept = default;

    std::size_t Count() const { return m_arrItems.size(); }
    bool Empty() const { return m_arrItems.empty(); }

    // The element at the index, or nullptr when the index is outside the list.
    T* At(std::ptrdiff_t index) {
        return Inside(index) ? m_arrItems[static_cast<std::size_t>(index)].get() : nullptr;
    }
    const T* At(std::ptrdiff_t index) const {
        return Inside(index) ? m_arrItems[static_cast<std::size_t>(index)].get() : nullptr;
    }

    // Appends an element made with its defaults and returns it. Without the
    // memory for it: `outOfMemory` with the stop icon to the sink (when one
    // is given), nothing appended, nullptr.
    T* New(CMessageSink* sink, const char* outOfMemory = "Out of memory") {
        try {
            return Append(std::make_unique<T>());
        } catch (const std::bad_alloc&) {
            // unique_ptr has already destroyed the half-made element.
            if (sink)
                sink->ShowMessage(outOfMemory, CMessageSink::Icon::Stop);
            return nullptr;
        }
    }
    // Appends an element (owned from now on) and returns it.
    T* Append(std::unique_ptr<T> item) {
        m_arrItems.push_back(std::move(item));
        return m_arrItems.back().get();
    }
    // Removes and destroys the element; the later ones move down by one.
    bool RemoveAt(std::ptrdiff_t index) {
        if (!Inside(index))
            return false;
        m_arrItems.erase(m_arrItems.begin() + index);
        return true;
    }
    // Moves the element at `from` so that it ends up at index `to`; the
    // elements between shift by one.
    bool Move(std::ptrdiff_t from, std::ptrdiff_t to) {
        if (!Inside(from) || !Inside(to))
            return false;
        auto item = std::move(m_arrItems[static_cast<std::size_t>(from)]);
        m_arrItems.erase(m_arrItems.begin() + from);
        m_arrItems.insert(m_arrItems.begin() + to, std::move(item));
        return true;
    }
    bool Swap(std::ptrdiff_t first, std::ptrdiff_t second) {
        if (!Inside(first) || !Inside(second))
            return false;
        std::swap(m_arrItems[static_cast<std::size_t>(first)],
                  m_arrItems[static_cast<std::size_t>(second)]);
        return true;
    }
    void Clear() { m_arrItems.clear(); }
    void Reserve(std::size_t count) { m_arrItems.reserve(count); }

    // Iteration in list order; each element is a std::unique_ptr<T>.
    auto begin() const { return m_arrItems.begin(); }
    auto end() const { return m_arrItems.end(); }

    // Same length and equal elements in the same order.
    bool operator==(const COwnedList& other) const {
        if (m_arrItems.size() != other.m_arrItems.size())
            return false;
        for (std::size_t i = 0; i < m_arrItems.size(); ++i)
            if (!(*m_arrItems[i] == *other.m_arrItems[i]))
                return false;
        return true;
    }

private:
    bool Inside(std::ptrdiff_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < m_arrItems.size();
    }

    std::vector<std::unique_ptr<T>> m_arrItems;
};
