// The floor of the parse benchmark: reads a file in 1 MiB blocks and discards them.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read-floor FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<char> block(1 << 20);
    unsigned long long total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            std::perror("read");
            return 1;
        }
        if (n == 0)
            break;
        total += static_cast<unsigned long long>(n);
    }
    ::close(fd);
    std::printf("%llu bytes\n", total);
    return 0;
}
