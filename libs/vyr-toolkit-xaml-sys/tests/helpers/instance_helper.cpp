// A second instance for the single-instance tests: claims the id in
// VYR_TEST_APP_ID and exits 0 when a running instance took its arguments, 3 when
// it would start on its own.
#include <cstdlib>

#include "vyr_xaml.h"

int main() {
    const char* id = std::getenv("VYR_TEST_APP_ID");
    return vyr_xaml_claim_instance(id) == 0 ? 0 : 3;
}
