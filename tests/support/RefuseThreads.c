// Preloaded into a program to stand for a system that refuses every new thread (a process or thread limit already
// reached): each pthread_create fails as the C library fails it then.
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    (void)thread;
    (void)attributes;
    (void)start;
    (void)argument;
    return EAGAIN;
}
