# The calendar oracle of the real-time clock tests: for each group of seven
# numbers (year, month from 0, day from 0, hour, minute, second, seconds to
# add) prints the date and time Python's datetime reaches, in the same form.
import datetime
import sys

a = [int(x) for x in sys.argv[1:]]
for i in range(0, len(a), 7):
    y, mo, d, h, mi, s, delta = a[i:i + 7]
    t = datetime.datetime(y, mo + 1, d + 1, h, mi, s) + datetime.timedelta(seconds=delta)
    print(t.year, t.month - 1, t.day - 1, t.hour, t.minute, t.second)
