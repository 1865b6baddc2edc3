#pragma once
#include <string>

#include "vyr/pieces/chosen_files.hpp"

namespace vyr::pieces {

// A system call's failure: its errno and what failed.
inline DialogIoError os_error(int error, std::string what) {
    return DialogIoError{DialogIoError::Kind::Os, error, std::move(what)};
}

}  // namespace vyr::pieces
