# The benchmark table from the runs of bench/run.sh: medians per file, set of CPUs, place and
# tool, and the ratio to the floor of the same file, CPUs and place; one block of rows per set
# of CPUs and place. Input: the sizes ("NAME: MB") and then the runs ("NAME CPUS PLACE TOOL
# SECONDS KB").
  FNR == NR { sub(":", "", $1); size[$1] = $2; next }
  { key = $1 " " $2 " " $3 " " $4; n[key]++; wall[key, n[key]] = $5; rss[key, n[key]] = $6
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    group = $2 " " $3
    if (!(group in known)) { known[group] = 1; groups[++group_count] = group } }
  function median(array, key, count,   i, j, t, v) {
    for (i = 1; i <= count; i++) v[i] = array[key, i]
    for (i = 2; i <= count; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
  }
  END {
    for (k = 1; k <= keys; k++) {
      split(order[k], part, " ")
      w = median(wall, order[k], n[order[k]])
      if (part[4] == "floor") floor_of[part[1] " " part[2] " " part[3]] = w
      m[order[k]] = w; mr[order[k]] = median(rss, order[k], n[order[k]])
    }
    printf "%-11s %8s  %-7s %-5s  %-8s %9s %10s %8s %10s %7s\n", "file", "MB", "cpus", "place", "tool", "wall s", "MB/s", "ratio", "peak RSS", "rounds"
    for (g = 1; g <= group_count; g++) {
      if (g > 1) print ""
      for (k = 1; k <= keys; k++) {
        split(order[k], part, " ")
        if (part[2] " " part[3] != groups[g]) continue
        file = part[1]; w = m[order[k]]
        printf "%-11s %8.1f  %-7s %-5s  %-8s %9.3f %10.0f %8.2f %8.1f MB %7d\n", file, size[file], part[2], part[3], part[4], w, size[file] / w, w / floor_of[file " " part[2] " " part[3]], mr[order[k]] / 1024, n[order[k]]
      }
    }
  }
