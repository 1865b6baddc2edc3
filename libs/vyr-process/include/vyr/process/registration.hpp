#pragma once
// Link-time registration tables: records declared anywhere in the program are
// collected into one list per table before main runs.
//
//   // the table's owner, in a header:
//   struct PieceRenderers { using Record = PieceRenderer; static vyr::process::RegistrationList<Record>& list(); };
//   // in one .cpp of the owner:
//   VYR_DEFINE_REGISTRATION_TABLE(PieceRenderers)
//   // any library, in a .cpp:
//   VYR_REGISTER(PieceRenderers, PieceRenderer{"vyr.piece.webview", &render_webview});
//
// Every framework library is a shared object, so its registrations run when it is
// loaded whether or not anything references them.

#include <mutex>
#include <utility>
#include <vector>

namespace vyr::process {

template <class Record>
class RegistrationList {
public:
    void add(Record record) {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(record));
    }
    // Every record registered so far, in registration order.
    std::vector<Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

template <class Table>
struct Registrar {
    explicit Registrar(typename Table::Record record) { Table::list().add(std::move(record)); }
};

}  // namespace vyr::process

#define VYR_DEFINE_REGISTRATION_TABLE(Table)                             \
    ::vyr::process::RegistrationList<Table::Record>& Table::list() {     \
        static ::vyr::process::RegistrationList<Table::Record> instance; \
        return instance;                                                 \
    }

#define VYR_REGISTRATION_CONCAT2(a, b) a##b
#define VYR_REGISTRATION_CONCAT(a, b) VYR_REGISTRATION_CONCAT2(a, b)
#define VYR_REGISTER(Table, ...)                                                                              \
    namespace {                                                                                               \
    const ::vyr::process::Registrar<Table> VYR_REGISTRATION_CONCAT(vyr_registrar_, __COUNTER__){__VA_ARGS__}; \
    }
