/* A library of the HTTP and XML libraries' names that has the first
   functions the program looks for in each, and not the others: as a build of
   another version, or a broken one, would. Nothing ever calls them. */
#define STANDIN_EXPORT __attribute__((visibility("default")))

STANDIN_EXPORT int curl_global_init(long flags)
{
    (void)flags;
    return 0;
}

STANDIN_EXPORT void* curl_easy_init(void) { return 0; }

STANDIN_EXPORT void xmlInitParser(void) {}

STANDIN_EXPORT void* xmlSetExternalEntityLoader(void* loader)
{
    (void)loader;
    return 0;
}
