# The graph programs' aggregation of an ID card or product list visit log, for comparison:
# valid lines (":" first, exactly 5 "^"), visits per day within a range, per hour, and per
# nickname with the Tovlet number of the first visit. Run as
#   awk -F'^' -v from=YYYYMMDD -v to=YYYYMMDD -f aggregate.awk Ilist.tvr
substr($0, 1, 1) == ":" && NF == 6 {
    day = substr($1, 2) + 0; month = $2 + 0; year = $3 + 0
    key = year * 10000 + month * 100 + day
    if (key > to) exit
    if (key < from) next
    if (key != last) { days++; last = key }
    perDay[key]++
    perHour[$4 + 0]++
    split($6, n, "#")
    if (!($5 in hits)) { order[++names] = $5; first[$5] = n[1] + 0 }
    hits[$5]++
    all++
}
END {
    printf "%d visits, %d days, %d visitors\n", all, days, names
}
