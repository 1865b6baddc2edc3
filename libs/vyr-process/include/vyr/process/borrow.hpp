#pragma once
// UI-thread state lives in thread_local BorrowCells: one short borrow at a time,
// and a re-entrant borrow stops the program instead of aliasing the state.

#include <string>
#include <string_view>
#include <utility>

#include "vyr/process/panic.hpp"

namespace vyr::process {

template <class T>
class BorrowCell {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (cell_) cell_->borrowed_ = false;
        }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }
        T& get() const { return cell_->value_; }

    private:
        friend class BorrowCell;
        explicit Guard(BorrowCell* cell) : cell_(cell) { cell_->borrowed_ = true; }
        BorrowCell* cell_;
    };

    template <class... Args>
    explicit BorrowCell(std::string_view name, Args&&... args) : name_(name), value_(std::forward<Args>(args)...) {}

    // Panics with "<name> is already borrowed" when a borrow is live.
    Guard borrow() {
        if (borrowed_) vyr::panic(std::string(name_) + " is already borrowed");
        return Guard(this);
    }

    // Runs f with the value; the borrow ends when f returns or throws.
    template <class F>
    decltype(auto) with(F&& f) {
        Guard guard = borrow();
        return std::forward<F>(f)(*guard);
    }

    bool is_borrowed() const noexcept { return borrowed_; }

private:
    std::string_view name_;
    T value_;
    bool borrowed_ = false;
};

}  // namespace vyr::process
