/* Minimal macOS x86-64 sysroot for the link check of the module: the system
 * types that the other headers share, with the sizes of the real ones. */
#ifndef LT_DARWIN_SYS_TYPES_H
#define LT_DARWIN_SYS_TYPES_H

typedef __SIZE_TYPE__ size_t;
typedef long ssize_t;
typedef long long off_t;
typedef long time_t;
typedef unsigned long clock_t;
typedef int pid_t;
typedef int wint_t;
typedef union {
    char __mbstate8[128];
    long long _mbstateL;
} mbstate_t;

struct _opaque_pthread_t;
typedef struct _opaque_pthread_t* pthread_t;
typedef struct { long __sig; char __opaque[56]; } pthread_attr_t;
typedef struct { long __sig; char __opaque[56]; } pthread_mutex_t;
typedef struct { long __sig; char __opaque[8]; } pthread_mutexattr_t;
typedef struct { long __sig; char __opaque[40]; } pthread_cond_t;
typedef struct { long __sig; char __opaque[8]; } pthread_condattr_t;
typedef struct { long __sig; char __opaque[8]; } pthread_once_t;
typedef unsigned long pthread_key_t;

#endif
