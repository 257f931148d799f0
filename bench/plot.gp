# docs/performance.png from a `make bench` run: the copy's time by message size under Wine,
# the native pure work by header count and value length. Called by `make bench-plot` with
# wine=, native= and out= set; rows it cannot read are left out of the plot.
set terminal pngcairo size 1100,420 font "sans,10"
set output out
set datafile separator "\t"
set multiplot layout 1,2

set title "Quarantine copy under Wine, by message size"
set logscale xy
set xlabel "message body (KiB)"
set ylabel "time per message (us)"
set key top left
set grid
plot wine using (strcol(1) eq "growth" && strstrt(strcol(2), "copy only") ? $11 / 1024 : NaN):4 \
       with linespoints lw 2 title "plug-in", \
     wine using (strcol(1) eq "growth" && strstrt(strcol(2), "copy only") ? $11 / 1024 : NaN):5 \
       with linespoints lw 2 dt 2 title "bare 16 KiB loop (fopen/fwrite)", \
     wine using (strcol(1) eq "growth" && strstrt(strcol(2), "copy only") ? $11 / 1024 : NaN):6 \
       with linespoints lw 2 dt 3 title "CopyFileA"

set title "Pure work per message, native"
set datafile separator whitespace
set logscale xy
set xlabel "header lines (typical values) / bytes in each of Subject, From, To"
set ylabel "ns per message"
set key top left
set arrow from graph 0, first 2000 to graph 1, first 2000 nohead dt 2 lc rgb "red"
set label "2 us target" at graph 0.02, first 2300 tc rgb "red"
plot native using ($1 == 0 && $2 > 0 ? $2 : NaN):3 with linespoints lw 2 title "by header lines", \
     native using ($1 == 1 ? $2 : NaN):3 with linespoints lw 2 dt 2 title "by value length (30 lines)"
unset multiplot
