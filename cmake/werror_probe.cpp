// Compiled by the test Build.AWarningOfOurCodeFailsTheCiBuild with the
// project's own compile options: with QZ_WARN the unused variable must stop
// the build, without it the file must compile (so that a failure is the
// warning's, not a broken command line's).
int main()
{
#ifdef QZ_WARN
    int unused = 0;
#endif
    return 0;
}
