/* A program without a version note. */
int main(void) {
    return 0;
}
