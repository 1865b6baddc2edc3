#include "vyr/script/services.hpp"

#include <mutex>
#include <set>

#include "vyr/process/log.hpp"

namespace vyr::script {

ScriptServices& script_services() {
    static ScriptServices services;
    return services;
}

void service_missing(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> warned;
    {
        std::lock_guard lock(mutex);
        if (!warned.emplace(name).second) return;
    }
    vyr::process::log_warn("vyr_script", "{}: not built yet", name);
}

}  // namespace vyr::script
