#include "vyr/core/runtime/runtime_ports.hpp"

namespace vyr::core {

RuntimePorts& runtime_ports() {
    thread_local RuntimePorts ports;
    return ports;
}

}  // namespace vyr::core
