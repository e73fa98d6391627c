#!/bin/sh
# The include graph of src/: a file includes only its own layer's headers and those of the layers
# it stands on, so no arrow runs back up. Prints each wrong-way include; fails when there is one.
src="${1:-$(dirname "$0")/../src}"
below() {
    case "$1" in
        formats) echo "formats" ;;
        store) echo "formats store" ;;
        settings) echo "formats settings" ;;
        model) echo "formats store settings model" ;;
        personal) echo "formats store settings model personal" ;;
        reading) echo "formats store settings model reading" ;;
        navigation) echo "formats store settings model reading navigation" ;;
        replies) echo "formats store settings model personal reading navigation replies" ;;
        session) echo "formats store settings model personal reading navigation replies session" ;;
        shell) echo "formats store settings model personal reading navigation replies session shell" ;;
        *) echo "" ;;
    esac
}
wrong=0
for dir in "$src"/*/; do
    layer=$(basename "$dir")
    allowed=$(below "$layer")
    if [ -z "$allowed" ]; then
        echo "src/$layer is no known layer"
        wrong=1
        continue
    fi
    for file in "$dir"*.h "$dir"*.cpp; do
        [ -e "$file" ] || continue
        for used in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
            case " $allowed " in
                *" $used "*) ;;
                *)
                    echo "src/$layer/$(basename "$file") includes $used/, which is not below $layer"
                    wrong=1
                    ;;
            esac
        done
    done
done
exit $wrong
