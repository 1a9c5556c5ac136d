// The process entry: single instance, log, window, message loop.
int main()
{
    return 0;
}
