// The process entry: start-up selects the game package and hands over to the platform object.
int main(int /*argc*/, char** /*argv*/)
{
    return 0;
}
