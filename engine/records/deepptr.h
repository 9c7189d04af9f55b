// A pointer member of a record through which a record reached as const reaches only const: the
// match hands its records out read-only (the player table, the fight, the players), and what
// they point at (a player of the table, the round of the fight, the fight of a player, the
// players a player is linked to) is then read-only too, all the way down. Reached through a
// record that may be changed it is a plain pointer. Data only.
//
// A copy keeps the rule: a DeepPtr is copied from one that may be changed, never from a const
// one (`auto q = constPlayer->parent;` does not compile; `const PlayerRec *q =
// constPlayer->parent;` does). It is the size of a pointer, trivially copied (memcpy, calloc and
// value-initialisation give a null one) and costs nothing in an optimised build.
#ifndef TK_RECORDS_DEEPPTR_H
#define TK_RECORDS_DEEPPTR_H

#include <cstddef>
#include <type_traits>

template <class T> class DeepPtr {
  public:
    DeepPtr() = default;
    constexpr DeepPtr(T *p) : p_(p) {}
    constexpr DeepPtr(std::nullptr_t) : p_(nullptr) {}
    // Copied and moved only from one that may be changed.
    DeepPtr(DeepPtr &) = default;
    DeepPtr(DeepPtr &&) = default;
    DeepPtr &operator=(DeepPtr &) = default;
    DeepPtr &operator=(DeepPtr &&) = default;
    DeepPtr &operator=(T *p) {
        p_ = p;
        return *this;
    }
    DeepPtr &operator=(std::nullptr_t) {
        p_ = nullptr;
        return *this;
    }

    T *get() { return p_; }
    const T *get() const { return p_; }
    T *operator->() { return p_; }
    const T *operator->() const { return p_; }
    std::add_lvalue_reference_t<T> operator*() { return *p_; }
    std::add_lvalue_reference_t<const T> operator*() const { return *p_; }
    std::add_lvalue_reference_t<T> operator[](std::ptrdiff_t i) { return p_[i]; }
    std::add_lvalue_reference_t<const T> operator[](std::ptrdiff_t i) const { return p_[i]; }
    operator T *() { return p_; }
    operator const T *() const { return p_; }

  private:
    T *p_;
};

#endif
