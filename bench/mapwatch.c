/* The benchmark's X watcher: one client that polls the X server every few milliseconds, so that
 * timing a window costs no process per poll.
 *
 *   mapwatch launch TITLE OUTFILE TIMEOUT_S -- COMMAND [ARG...]
 *     Becomes COMMAND (same process id, so the caller can wait for it and kill it) after forking
 *     a watcher that writes "MS WINDOW" to OUTFILE once a top-level window named TITLE is
 *     viewable: the milliseconds from just before the exec, and the window's id. "timeout" or
 *     "ended" instead when none appears in time or COMMAND ends first.
 *
 *   mapwatch ring WINDOW X Y W H TIMEOUT_S
 *     For an alarm trial on a window that is viewable now: keeps the pixels of the rectangle
 *     X,Y,W,H (window coordinates), prints "ready", waits until the window is no longer viewable
 *     (minimised), then prints "restored T" when it is viewable again and "changed T" when the
 *     rectangle first differs from what it held, T in microseconds of the wall clock.
 */
#define _POSIX_C_SOURCE 200809L
#include <xcb/xcb.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const long PollNanoseconds = 2 * 1000 * 1000;

static double monotonicMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

static long long wallMicroseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

static void pause2ms(void)
{
    struct timespec pause = {0, PollNanoseconds};
    nanosleep(&pause, NULL);
}

static xcb_atom_t internAtom(xcb_connection_t* x, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

static int isViewable(xcb_connection_t* x, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), NULL);
    int viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return viewable;
}

/* Whether the window's _NET_WM_NAME (or, failing that, WM_NAME) is exactly the title. */
static int hasTitle(xcb_connection_t* x, xcb_window_t window, xcb_atom_t netWmName,
                    xcb_atom_t utf8, const char* title)
{
    const xcb_atom_t names[2] = {netWmName, XCB_ATOM_WM_NAME};
    const xcb_atom_t types[2] = {utf8, XCB_ATOM_STRING};
    for (int i = 0; i < 2; ++i) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, names[i], types[i], 0, 256), NULL);
        if (!property)
            continue;
        int length = xcb_get_property_value_length(property);
        int same = length > 0 && (size_t)length == strlen(title) &&
                   memcmp(xcb_get_property_value(property), title, (size_t)length) == 0;
        free(property);
        if (length > 0)
            return same;
    }
    return 0;
}

/* Whether the window says it belongs to another process than PID (0: any process). A window
   without _NET_WM_PID is taken at its word. */
static int ownedByOther(xcb_connection_t* x, xcb_window_t window, xcb_atom_t netWmPid, pid_t pid)
{
    if (pid == 0)
        return 0;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), NULL);
    int other = property && xcb_get_property_value_length(property) == 4 &&
                *(const uint32_t*)xcb_get_property_value(property) != (uint32_t)pid;
    free(property);
    return other;
}

/* The managed window named TITLE of process PID (0: of any) that is viewable now, or
   XCB_WINDOW_NONE. */
static xcb_window_t findViewable(xcb_connection_t* x, xcb_window_t root, xcb_atom_t clientList,
                                 xcb_atom_t netWmName, xcb_atom_t utf8, const char* title,
                                 xcb_atom_t netWmPid, pid_t pid)
{
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), NULL);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (list) {
        const xcb_window_t* windows = xcb_get_property_value(list);
        int count = xcb_get_property_value_length(list) / (int)sizeof(xcb_window_t);
        for (int i = 0; i < count && found == XCB_WINDOW_NONE; ++i)
            if (hasTitle(x, windows[i], netWmName, utf8, title) &&
                !ownedByOther(x, windows[i], netWmPid, pid) && isViewable(x, windows[i]))
                found = windows[i];
        free(list);
    }
    return found;
}

static xcb_connection_t* connectOrDie(xcb_screen_t** screen)
{
    xcb_connection_t* x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "mapwatch: cannot connect to the X server\n");
        exit(1);
    }
    *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    return x;
}

static void writeResult(const char* path, const char* text)
{
    FILE* out = fopen(path, "w");
    if (!out)
        return;
    fputs(text, out);
    fclose(out);
}

static int watchLaunch(const char* title, const char* outPath, double timeoutS, double startedMs,
                       pid_t command)
{
    xcb_screen_t* screen;
    xcb_connection_t* x = connectOrDie(&screen);
    xcb_atom_t clientList = internAtom(x, "_NET_CLIENT_LIST");
    xcb_atom_t netWmName = internAtom(x, "_NET_WM_NAME");
    xcb_atom_t utf8 = internAtom(x, "UTF8_STRING");
    /* Another program's window of the same title (a second clock) is not this launch's. */
    xcb_atom_t netWmPid = internAtom(x, "_NET_WM_PID");
    char result[64];
    for (;;) {
        xcb_window_t window = findViewable(x, screen->root, clientList, netWmName, utf8, title,
                                           netWmPid, command);
        double elapsed = monotonicMs() - startedMs;
        if (window != XCB_WINDOW_NONE) {
            snprintf(result, sizeof result, "%.1f %u\n", elapsed, window);
            break;
        }
        if (getppid() != command) {
            snprintf(result, sizeof result, "ended\n");
            break;
        }
        if (elapsed > timeoutS * 1000) {
            snprintf(result, sizeof result, "timeout\n");
            break;
        }
        pause2ms();
    }
    writeResult(outPath, result);
    xcb_disconnect(x);
    return 0;
}

static int launch(int argc, char** argv)
{
    if (argc < 7 || strcmp(argv[5], "--") != 0) {
        fprintf(stderr, "usage: mapwatch launch TITLE OUTFILE TIMEOUT_S -- COMMAND [ARG...]\n");
        return 2;
    }
    const char* title = argv[2];
    const char* outPath = argv[3];
    double timeoutS = atof(argv[4]);
    unlink(outPath);

    pid_t command = getpid();
    double startedMs = monotonicMs();
    pid_t watcher = fork();
    if (watcher < 0) {
        perror("mapwatch: fork");
        return 1;
    }
    if (watcher == 0) {
        /* The watcher keeps no descriptor the command's caller may wait on. */
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            close(devnull);
        }
        _exit(watchLaunch(title, outPath, timeoutS, startedMs, command));
    }
    execvp(argv[6], argv + 6);
    perror("mapwatch: exec");
    return 127;
}

/* The rectangle's pixels as the X server holds them, or NULL when it cannot be read. */
static xcb_get_image_reply_t* grab(xcb_connection_t* x, xcb_window_t window, int left, int top,
                                   int width, int height)
{
    return xcb_get_image_reply(x,
                               xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, (int16_t)left,
                                             (int16_t)top, (uint16_t)width, (uint16_t)height,
                                             ~0u),
                               NULL);
}

static int ring(int argc, char** argv)
{
    if (argc != 8) {
        fprintf(stderr, "usage: mapwatch ring WINDOW X Y W H TIMEOUT_S\n");
        return 2;
    }
    xcb_window_t window = (xcb_window_t)strtoul(argv[2], NULL, 0);
    int left = atoi(argv[3]), top = atoi(argv[4]), width = atoi(argv[5]), height = atoi(argv[6]);
    double deadline = monotonicMs() + atof(argv[7]) * 1000;
    setvbuf(stdout, NULL, _IOLBF, 0);

    xcb_screen_t* screen;
    xcb_connection_t* x = connectOrDie(&screen);
    xcb_get_image_reply_t* before = grab(x, window, left, top, width, height);
    if (!before) {
        fprintf(stderr, "mapwatch: cannot read the window's pixels\n");
        return 1;
    }
    printf("ready\n");

    while (isViewable(x, window)) {
        if (monotonicMs() > deadline) {
            printf("timeout\n");
            return 1;
        }
        pause2ms();
    }
    int restored = 0;
    for (;;) {
        if (monotonicMs() > deadline) {
            printf("timeout\n");
            return 1;
        }
        if (!restored && isViewable(x, window)) {
            printf("restored %lld\n", wallMicroseconds());
            restored = 1;
        }
        if (restored) {
            long long seen = wallMicroseconds();
            xcb_get_image_reply_t* now = grab(x, window, left, top, width, height);
            int changed = now && xcb_get_image_data_length(now) == xcb_get_image_data_length(before) &&
                          memcmp(xcb_get_image_data(now), xcb_get_image_data(before),
                                 (size_t)xcb_get_image_data_length(now)) != 0;
            free(now);
            if (changed) {
                printf("changed %lld\n", seen);
                break;
            }
        }
        pause2ms();
    }
    free(before);
    xcb_disconnect(x);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "launch") == 0)
        return launch(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "ring") == 0)
        return ring(argc, argv);
    fprintf(stderr, "usage: mapwatch launch ... | mapwatch ring ...\n");
    return 2;
}
