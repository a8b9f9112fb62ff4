/* The benchmark's ear: reads the sink's monitor as raw 16-bit mono samples on stdin (parec
 * --raw --format=s16le --channels=1) and prints each change between sound and silence as it
 * arrives: "on T N" at the first loud sample after silence, "off T N" at the first silent one
 * after sound; N counts samples from the start of the recording, T is the wall-clock time of
 * that sample in microseconds, taken from when its block arrived.
 *
 *   sinkwatch RATE
 *
 * The benchmark plays a square wave, whose every sample is loud, so any silent sample between
 * two loud ones is silence the player left.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static const int LoudLevel = 4096; /* -18 dBFS: far above noise, far below the test tone */

static long long wallMicroseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

int main(int argc, char** argv)
{
    if (argc != 2 || atoi(argv[1]) <= 0) {
        fprintf(stderr, "usage: sinkwatch RATE < raw-s16le-mono\n");
        return 2;
    }
    const double rate = atof(argv[1]);
    setvbuf(stdout, NULL, _IOLBF, 0);

    int16_t block[512];
    long long sample = 0;
    int loud = 0;
    size_t carried = 0; /* bytes of a sample split across two reads */
    for (;;) {
        ssize_t got = read(STDIN_FILENO, (char*)block + carried, sizeof block - carried);
        if (got <= 0)
            break;
        long long arrived = wallMicroseconds();
        size_t bytes = carried + (size_t)got;
        size_t count = bytes / sizeof block[0];
        for (size_t i = 0; i < count; ++i, ++sample) {
            int level = abs(block[i]);
            if ((level >= LoudLevel) != loud) {
                loud = !loud;
                long long at = arrived - (long long)((count - i) * 1e6 / rate);
                printf("%s %lld %lld\n", loud ? "on" : "off", at, sample);
            }
        }
        carried = bytes % sizeof block[0];
        if (carried)
            ((char*)block)[0] = ((char*)block)[bytes - 1];
    }
    return 0;
}
