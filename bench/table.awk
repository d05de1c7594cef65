# The benchmark table from the runs of bench/run.sh: medians per file and tool, the ratio to the
# floor of the same file. Input: the sizes ("NAME: MB") and then the runs ("NAME TOOL SECONDS KB").
  FNR == NR { sub(":", "", $1); size[$1] = $2; next }
  { key = $1 " " $2; n[key]++; wall[key, n[key]] = $3; rss[key, n[key]] = $4
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key } }
  function median(array, key, count,   i, j, t, v) {
    for (i = 1; i <= count; i++) v[i] = array[key, i]
    for (i = 2; i <= count; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
  }
  END {
    printf "%-11s %8s  %-6s %9s %10s %8s %10s %7s\n", "file", "MB", "tool", "wall s", "MB/s", "ratio", "peak RSS", "rounds"
    for (k = 1; k <= keys; k++) {
      split(order[k], part, " "); file = part[1]; tool = part[2]
      w = median(wall, order[k], n[order[k]]); r = median(rss, order[k], n[order[k]])
      if (tool == "floor") fl[file] = w
      m[order[k]] = w; mr[order[k]] = r
    }
    for (k = 1; k <= keys; k++) {
      split(order[k], part, " "); file = part[1]; tool = part[2]; w = m[order[k]]
      printf "%-11s %8.1f  %-6s %9.3f %10.0f %8.2f %8.1f MB %7d\n", file, size[file], tool, w, size[file] / w, w / fl[file], mr[order[k]] / 1024, n[order[k]]
    }
  }
