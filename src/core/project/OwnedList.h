#pragma once

// The ordered, owning list behind every list of the project model: removing an item destroys it, and
// destroying the list destroys every item. Lookups return the first match.

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kvz {

template <typename T>
class TOwnedList {
  using TStore = std::vector<std::unique_ptr<T>>;

 public:
  // Iterates over the items themselves (T&), not over the owning pointers.
  template <typename Base>
  class TIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    TIterator() = default;
    explicit TIterator(Base base) : FBase(base) {}
    T& operator*() const { return **FBase; }
    T* operator->() const { return FBase->get(); }
    TIterator& operator++() { return ++FBase, *this; }
    TIterator operator++(int) { return TIterator(FBase++); }
    TIterator& operator--() { return --FBase, *this; }
    TIterator operator--(int) { return TIterator(FBase--); }
    TIterator& operator+=(difference_type n) { return FBase += n, *this; }
    TIterator operator+(difference_type n) const { return TIterator(FBase + n); }
    friend TIterator operator+(difference_type n, TIterator it) { return it + n; }
    TIterator& operator-=(difference_type n) { return FBase -= n, *this; }
    TIterator operator-(difference_type n) const { return TIterator(FBase - n); }
    difference_type operator-(const TIterator& other) const { return FBase - other.FBase; }
    T& operator[](difference_type n) const { return *FBase[n]; }
    auto operator<=>(const TIterator&) const = default;

   private:
    Base FBase{};
  };
  using iterator = TIterator<typename TStore::const_iterator>;

  TOwnedList() = default;
  TOwnedList(TOwnedList&&) noexcept = default;
  TOwnedList& operator=(TOwnedList&&) noexcept = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  T& operator[](int index) const { return *FItems.at(static_cast<size_t>(index)); }
  iterator begin() const { return iterator(FItems.begin()); }
  iterator end() const { return iterator(FItems.end()); }

  T& Add(std::unique_ptr<T> item) {
    FItems.push_back(std::move(item));
    return *FItems.back();
  }
  T& Insert(int index, std::unique_ptr<T> item) {
    return **FItems.insert(FItems.begin() + index, std::move(item));
  }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void Clear() { FItems.clear(); }

  // Index of the first item that satisfies `match`, or -1.
  template <typename Match>
  int IndexOf(Match match) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (match(*FItems[i])) return static_cast<int>(i);
    return -1;
  }
  template <typename Match>
  T* Find(Match match) const {
    int index = IndexOf(match);
    return index < 0 ? nullptr : FItems[static_cast<size_t>(index)].get();
  }
  template <typename Match>
  void DeleteFirst(Match match) {
    int index = IndexOf(match);
    if (index >= 0) Delete(index);
  }

  // Re-sorts the whole list; items with equal keys keep their order. `compare` gives -1, 0 or 1.
  template <typename Compare>
  void Sort(Compare compare) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
  }

 protected:
  // Inserts in front of the first item whose key is strictly greater than the new item's key, or
  // appends; items with equal keys keep the order in which they were added. `compare` gives -1, 0, 1.
  template <typename Compare>
  T& InsertSorted(std::unique_ptr<T> item, Compare compare) {
    auto place = std::find_if(FItems.begin(), FItems.end(),
                              [&](const auto& existing) { return compare(*existing, *item) > 0; });
    return **FItems.insert(place, std::move(item));
  }

 private:
  TStore FItems;
};

}  // namespace kvz
