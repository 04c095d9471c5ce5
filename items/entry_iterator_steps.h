// The iterator types, the steps and the inequality of a bidirectional
// iterator over a keyed container whose entries (Entry: pairs of references)
// are kept in the iterator.
// Derived has a member `position` that steps with ++ and -- and an
// operator==, and makes this class its friend.
#pragma once

#include <cstddef>
#include <iterator>

template <class Derived, class Entry> class entry_iterator_steps {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry&;
    using pointer = Entry*;

    Derived& operator++() {
        ++self().position;
        return self();
    }
    Derived operator++(int) {
        Derived before = self();
        ++self().position;
        return before;
    }
    Derived& operator--() {
        --self().position;
        return self();
    }
    Derived operator--(int) {
        Derived before = self();
        --self().position;
        return before;
    }
    friend bool operator!=(const Derived& a, const Derived& b) { return !(a == b); }

  private:
    Derived& self() { return static_cast<Derived&>(*this); }
};
