#!/usr/bin/env bash
# Makes the main window's pictures in docs/: a document of four lines typed by keyboard alone (a customer
# picked with F2, three lines typed in the grid, one added with Insert and F2) on screens of 740 x 400,
# 800 x 600 and 1366 x 768 (maximised). Needs a built build/bin and xvfb, xdotool and imagemagick
# (apt-get install xvfb xauth xdotool imagemagick); not part of the build or the tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A firm with three customers and four products, imported as a user would import them.
mkdir "$work/data"
cp "$bin/PLIKI.dbf" "$work/data/"
cp "$bin/wydruki.txt" "$bin"/*.frf "$work/data/" 2>/dev/null || true # the print types, where built
printf 'SKROT;NAZWA;NIP;KODMIEJSC;ADRES\nALFA;Alfa Handel sp. z o.o.;526-025-02-74;00-950 Warszawa;ul. Marszałkowska 10\nBETA;Beta Usługi Budowlane Jan Kowalski;123-456-32-18;30-001 Kraków;ul. Długa 5\nGAMMA;Gamma Serwis;;80-001 Gdańsk;ul. Morska 1\n' >"$work/k.csv"
printf 'NAZWA;STAWKA;CENABR;JM\nMleko 3,2%% 1 l;5;3.49;szt.\nChleb razowy 500 g;5;6.99;szt.\nKawa ziarnista 1 kg;23;79.00;szt.\nUsługa transportowa;23;150.00;km\n' >"$work/t.csv"
"$bin/norvata-cli" --data "$work/data" import-customers "$work/k.csv" >/dev/null
"$bin/norvata-cli" --data "$work/data" import-products "$work/t.csv" >/dev/null

cat >"$work/drive.sh" <<'EOF'
#!/usr/bin/env bash
# Runs inside the virtual screen: $1 the program directory, $2 the data directory, $3 the picture.
export NORVATA_DATA_DIR=$2
"$1/norvata" 2>/dev/null &
pid=$!
sleep 4
win=$(xdotool search --name "Norvata wersja" | head -1)
# Without a window manager nobody gives the main window its focus back after a dialog.
back() { sleep 0.5; xdotool windowfocus --sync "$win" 2>/dev/null; sleep 0.3; }
k() { xdotool key --delay 120 "$@"; sleep 0.3; }
t() { xdotool type --delay 60 "$1"; sleep 0.3; }
back
k F2; sleep 1; t "BE"; k Return; back                        # the customer from the list
for _ in $(seq 1 13); do k Tab; done                          # through the header into the grid
k Down; t "Mleko 3,2% 1 l"; k Tab; t "12"; k Tab Tab; t "5"; k Tab; t "3,49"
k Down; t "Chleb razowy 500 g"; k Tab; t "3"; k Tab Tab; t "5"; k Tab; t "6,99"
k Down; t "Kawa ziarnista 1 kg"; k Tab; t "2"; k Tab Tab Tab; t "79"; k Return
k Insert; sleep 1; t "Usł"; k F2; sleep 1; k Return; sleep 0.5  # the catalogue's "Usługa transportowa"
t "2,5"; k Return Return; sleep 0.5; k Return; back             # quantity, then Enter on to "Zapisz"
sleep 1
import -window root "$3"
kill "$pid"
EOF
chmod +x "$work/drive.sh"

shoot() { # size, settings, picture
    rm -rf "$work/run" && cp -r "$work/data" "$work/run"
    printf '%b' "$2" >"$work/run/norvata.ini"
    xvfb-run -a -s "-screen 0 ${1}x24" "$work/drive.sh" "$bin" "$work/run" "$root/docs/$3"
}
shoot 740x400 '[frmMain]\nPELNYEKRAN=0\n' main-window-740x400.png
shoot 800x600 '[frmMain]\nPELNYEKRAN=0\n' main-window-800x600.png
# Maximised on 1366 x 768; the virtual screen has no window manager to maximise, so the placement says it.
shoot 1366x768 '[frmMain]\nPELNYEKRAN=1\nLeft=0\nTop=0\nWidth=1366\nHeight=768\nWindowState=Maximized\n' \
    main-window-1366x768.png
echo "docs/main-window-{740x400,800x600,1366x768}.png"
