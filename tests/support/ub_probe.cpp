// Meets undefined behaviour (a signed overflow) on purpose. In the sanitizer build the report
// must stop the program; a build that only prints it and goes on lets faults pass unseen.

#include <climits>
#include <cstdio>

int main(int argc, char**) {
    volatile int largest = INT_MAX;
    const int sum = largest + argc;  // argc is at least 1
    std::printf("went on after the overflow: %d\n", sum);
    return 0;
}
