/* A library of the HTTP and XML libraries' names that has every function the
   program looks for in each, but whose calls fail: the set-up succeeds, then
   no client and no parser can be made, as with a broken build. */
#include <stddef.h>

/* Answers each call with a constant and keeps no state: handles and arguments are ignored, nothing
   is allocated, and calls may come in any order. The two start-up functions report no error, while
   the functions that make handles return NULL, so a caller is turned away there. The codes after
   that still say failure, for a caller that goes on regardless. Default visibility keeps the names
   findable by a symbol lookup even when the build hides symbols by default. */
#define FAILING_EXPORT __attribute__((visibility("default")))

FAILING_EXPORT int curl_global_init(long flags)
{
    (void)flags;
    /* Zero is CURLE_OK; any other value would end the caller's set-up here, before a client is
       asked for. */
    return 0;
}
FAILING_EXPORT void* curl_easy_init(void) { return NULL; }
FAILING_EXPORT void curl_easy_cleanup(void* easy) { (void)easy; }
FAILING_EXPORT int curl_easy_setopt(void* easy, int option, ...)
{
    (void)easy;
    (void)option;
    /* 2 is CURLE_FAILED_INIT, given for every option. */
    return 2;
}
FAILING_EXPORT int curl_easy_getinfo(void* easy, int info, ...)
{
    (void)easy;
    (void)info;
    return 2;
}
FAILING_EXPORT const char* curl_easy_strerror(int code)
{
    (void)code;
    return "failed";
}
FAILING_EXPORT void* curl_slist_append(void* list, const char* text)
{
    (void)list;
    (void)text;
    return NULL;
}
FAILING_EXPORT void curl_slist_free_all(void* list) { (void)list; }
FAILING_EXPORT void* curl_multi_init(void) { return NULL; }
FAILING_EXPORT int curl_multi_cleanup(void* multi)
{
    (void)multi;
    return 0;
}
FAILING_EXPORT int curl_multi_add_handle(void* multi, void* easy)
{
    (void)multi;
    (void)easy;
    return 1;
}
FAILING_EXPORT int curl_multi_remove_handle(void* multi, void* easy)
{
    (void)multi;
    (void)easy;
    return 1;
}
/* 1 is CURLM_BAD_HANDLE; the count is zeroed as well, so a loop that watches only the running
   transfers ends too. */
FAILING_EXPORT int curl_multi_perform(void* multi, int* running)
{
    (void)multi;
    if (running)
        *running = 0;
    return 1;
}
/* Returns at once without waiting: with ms = 1000 no time passes, and *ret keeps the caller's
   value. */
FAILING_EXPORT int curl_multi_poll(void* multi, void* fds, unsigned n, int ms, int* ret)
{
    (void)multi;
    (void)fds;
    (void)n;
    (void)ms;
    (void)ret;
    return 1;
}
FAILING_EXPORT void* curl_multi_info_read(void* multi, int* left)
{
    (void)multi;
    if (left)
        *left = 0;
    return NULL;
}

FAILING_EXPORT void xmlInitParser(void) {}
FAILING_EXPORT void* xmlSetExternalEntityLoader(void* loader)
{
    (void)loader;
    return NULL;
}
FAILING_EXPORT void* xmlNewParserCtxt(void) { return NULL; }
FAILING_EXPORT void xmlFreeParserCtxt(void* ctxt) { (void)ctxt; }
/* Neither callback is run, so close never releases the context. */
FAILING_EXPORT void* xmlCtxtReadIO(void* ctxt, void* read, void* close, void* context, const char* url,
    const char* encoding, int options)
{
    (void)ctxt;
    (void)read;
    (void)close;
    (void)context;
    (void)url;
    (void)encoding;
    (void)options;
    return NULL;
}
FAILING_EXPORT const void* xmlCtxtGetLastError(void* ctxt)
{
    (void)ctxt;
    return NULL;
}
FAILING_EXPORT void xmlFreeDoc(void* doc) { (void)doc; }
/* These handlers take no parameters because a lookup by name compares no signatures; only their
   presence counts. */
FAILING_EXPORT void xmlSAX2StartElementNs(void) {}
FAILING_EXPORT void xmlSAX2EndElementNs(void) {}
FAILING_EXPORT void xmlSAX2Characters(void) {}
FAILING_EXPORT void xmlSAX2Comment(void) {}
FAILING_EXPORT void xmlSAX2ProcessingInstruction(void) {}
FAILING_EXPORT void xmlSAX2Reference(void) {}
FAILING_EXPORT void* xmlNewCDataBlock(void) { return NULL; }
FAILING_EXPORT void* xmlAddChild(void) { return NULL; }
FAILING_EXPORT void xmlFreeNode(void) {}
FAILING_EXPORT void* xmlStringLenGetNodeList(void) { return NULL; }
FAILING_EXPORT void xmlFreeNodeList(void) {}
