/* The limit a listing can approach: a depth-first walk that opens every folder
 * relative to its parent, reads it with getdents64 and asks statx for the size
 * and time of every entry, printing nothing but the totals. Links are not
 * followed. Usage: walk FOLDER */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct name_list {
  char *bytes;
  size_t used, size;
};

static unsigned long long folders, files, bytes;

static void add_name(struct name_list *list, const char *name) {
  const size_t length = strlen(name) + 1;
  if (list->used + length > list->size) {
    list->size = (list->size + length) * 2;
    list->bytes = realloc(list->bytes, list->size);
    if (!list->bytes) abort();
  }
  memcpy(list->bytes + list->used, name, length);
  list->used += length;
}

/* Reads one folder; returns its sub-folders' names, the folder closed. */
static void read_folder(int fd, struct name_list *subfolders) {
  char buffer[32768];
  for (;;) {
    const long filled = getdents64(fd, buffer, sizeof buffer);
    if (filled <= 0) break;
    for (long offset = 0; offset < filled;) {
      const struct dirent64 *entry = (const struct dirent64 *)(buffer + offset);
      offset += entry->d_reclen;
      const char *name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct statx info;
      if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME,
                &info) != 0) {
        continue;
      }
      if (S_ISDIR(info.stx_mode)) {
        add_name(subfolders, name);
      } else {
        ++files;
        bytes += info.stx_size;
      }
    }
  }
}

/* Iterative, so that a chain of any depth fits: a stack of folders, each with
 * its unread sub-folder names and its descriptor until the last of them is
 * opened, so a chain holds one descriptor at a time. */
struct frame {
  int fd;
  struct name_list names;
  size_t next;
};

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  size_t depth = 0, capacity = 64;
  struct frame *stack = calloc(capacity, sizeof *stack);
  stack[0].fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (stack[0].fd < 0) return 1;
  ++folders;
  read_folder(stack[0].fd, &stack[0].names);
  for (;;) {
    struct frame *top = &stack[depth];
    if (top->next >= top->names.used) {
      if (top->fd >= 0) close(top->fd);
      free(top->names.bytes);
      if (depth == 0) break;
      --depth;
      continue;
    }
    const char *name = top->names.bytes + top->next;
    top->next += strlen(name) + 1;
    const int fd = openat(top->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top->next >= top->names.used) {  /* its last sub-folder: not needed again */
      close(top->fd);
      top->fd = -1;
    }
    if (fd < 0) continue;
    ++folders;
    if (depth + 1 == capacity) {
      capacity *= 2;
      stack = realloc(stack, capacity * sizeof *stack);
      if (!stack) abort();
    }
    struct frame *child = &stack[++depth];
    memset(child, 0, sizeof *child);
    child->fd = fd;
    read_folder(fd, &child->names);
  }
  printf("%llu folders, %llu files, %llu bytes\n", folders, files, bytes);
  free(stack);
  return 0;
}
