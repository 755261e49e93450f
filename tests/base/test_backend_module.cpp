// Stands in for the backend library in the launcher tests: `start` leaves a mark the test can see.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void start()
{
  setenv("TARVIK_TEST_BACKEND_STARTED", "1", 1);
}
